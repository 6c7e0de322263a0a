// A scrambled Hammersley point i of N in -1..1 (i = 0 gives (-1, -1)).
vec2 modifiedHammersley(uint i, uint N) {
  uint j = (i * 0x6c978965u) % N;
  return vec2(2.0 * float(j) / float(N) - 1.0, 2.0 * float(bitfieldReverse(j)) * 2.3283064365386963e-10 - 1.0);
}
