// The player's own reference of what a show is built from: every built-in
// program with its stages and parameters, and every node type with the
// inputs it reads in fixed places. Made from the tables the player runs on
// (programs/programReference.h, programs/programTable.h, graph/nodeTraits.h),
// so it cannot tell of a parameter or a type that the player does not have.
// --list-programs and --list-nodes print the text forms; docs/programs.md is
// the Markdown form, written by the build tool programDocs.
#pragma once

#include <string>

// Every program: index, name, what it draws, its stages, then a table of its
// parameters (the node inputs they take, counted from the node's first
// parameter input; name; type; default; what it does) and the units it reads.
std::string programListText();

// The same, as a Markdown page: one section per program.
std::string programListMarkdown();

// Every node type: code, name, whether and from where it takes a program's
// parameters, the framebuffer triple, the inputs that size its render
// target, what it holds beyond its slots, and its inputs by name where the
// type fixes them.
std::string nodeListText();
