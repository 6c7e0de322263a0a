// The arrow cell shared by the scale pattern and the arrows: in a unit cell
// (x and y in 0..1) a shaft along x for x <= 0.5 and a head whose tip is at
// (1, 0.5). scalyness stretches the shape across y about the cell's middle.
bool arrowCell(vec2 c, float scalyness) {
  if (c.y > 0.5) c.y = 1.0 - c.y;
  c.y = (c.y - 0.5) / clamp(scalyness, 0.0, 3.0) + 0.5;
  return (c.x > 0.5 && c.x - 0.5 < c.y) || (c.x <= 0.5 && c.y > 0.25);
}
