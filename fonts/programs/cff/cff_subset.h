// Subsets of a CFF program for embedding: complete CFF fonts with .notdef and the listed
// glyphs, each charstring copied unchanged. Of the global and local subroutines only
// those the kept charstrings reach are kept, each at its own number so that no
// charstring changes; the numbers between them hold empty subroutines. The String INDEX
// keeps only the strings the written DICTs and charset name, renumbered in the order
// they are first used; the Header and Name INDEX are copied.
//
// Three forms share one writer:
// - the CID-keyed subset of a CID-keyed program keeping the program's own CIDs;
// - a CID-keyed subset of either kind of program whose CIDs are given by the caller
//   (ROS Adobe-Identity-0), so that the codes of an Identity encoding reach their
//   glyphs whatever the program's own CIDs, and one glyph may answer to several CIDs;
// - the name-keyed subset of a name-keyed program.
// A CID-keyed output gets a format 2 charset, a format 0 FDSelect and only the Font
// DICTs its glyphs use, each with its Private DICT and local Subrs right behind it (a
// name-keyed source's Private DICT becomes the one Font DICT's). A name-keyed output gets
// a format 0 charset of the glyph names and its Private DICT after the CharStrings; its
// built-in encoding is the Standard Encoding, or, when the codes a PDF simple font shows
// are given, an Encoding of exactly those codes: FreeType synthesizes no character map
// for a program whose glyph names the Standard Encoding does not reach (.notdef alone,
// or names such as `.space` and `g_263a`), and readers then find no glyph by code.
//
// Every kept charstring is checked as a reader runs it. One that cannot be run is written
// as an empty glyph (endchar). An accented glyph made by reference (the four-operand
// endchar naming its base and accent by Standard Encoding codes) brings its base and
// accent into a name-keyed subset, where readers find them by those names; a CID-keyed
// subset has no names, so there it is written flattened into plain outlines.
#pragma once
#include <cstdint>
#include <vector>

#include "programs/cff/cff_program.h"

namespace zuf {

// How a glyph's charstring stands: it runs as it is, it is an accented glyph whose
// base and accent (glyph ids) run as they are, or it cannot be drawn (a charstring the
// subroutine walk refuses, an accented glyph of a CID-keyed program, or one whose base
// or accent is missing, cannot be run or is accented itself).
struct CffGlyphCheck {
  enum State { kReadable, kAccented, kUnreadable } state = kUnreadable;
  uint16_t base = 0, accent = 0;
};
CffGlyphCheck CheckCffGlyph(const CffProgram& program, uint32_t glyph);

// Writes the subset of `glyphs` (source glyph ids; 0, repeats and order do not matter:
// the output holds .notdef and then the distinct glyphs in ascending order). 0; 18 for
// a program that is not CID-keyed, a glyph outside the font or outside the charset, a
// Font DICT or Private DICT that cannot be followed, or a kept glyph's charstring that
// the subroutine walk refuses.
int WriteCidCffSubset(const CffProgram& program, const uint16_t* glyphs, int count,
                      std::vector<uint8_t>& out);

// An output glyph of a subset with given CIDs: its CID and the source glyph it draws.
struct CffCidGlyph {
  uint16_t cid = 0;
  uint16_t glyph = 0;
};

// Writes the CID-keyed subset in which CID entries[i].cid draws source glyph
// entries[i].glyph, output glyphs in ascending CID order after .notdef (CID 0, always
// source glyph 0); repeated entries count once. 0; 18 as for WriteCidCffSubset (the
// program may be name-keyed too), or for a CID given two glyphs or CID 0 another glyph
// than .notdef.
int WriteCffSubsetWithCids(const CffProgram& program, const CffCidGlyph* entries, int count,
                           std::vector<uint8_t>& out);

// Writes the name-keyed subset of `glyphs` (as for WriteCidCffSubset). 0; 18 for a
// program that is CID-keyed or whose Private DICT cannot be followed, or a glyph outside
// the font.
int WriteNameCffSubset(const CffProgram& program, const uint16_t* glyphs, int count,
                       std::vector<uint8_t>& out);

// A one-byte code of a simple font and the source glyph it shows.
struct CffCodeGlyph {
  uint8_t code = 0;
  uint16_t glyph = 0;
};

// Writes the name-keyed subset of the glyphs of `codes` (as WriteNameCffSubset) whose
// built-in encoding (format 0) gives each glyph the lowest of its codes; a code given
// twice keeps its first glyph. Codes of glyph 0 reach a copy of .notdef named
// kMissingGlyphName (database/glyph_names.h), the subset's glyph 1. 0; 18 as for
// WriteNameCffSubset.
int WriteEncodedNameCffSubset(const CffProgram& program, const CffCodeGlyph* codes, int count,
                              std::vector<uint8_t>& out);

}  // namespace zuf
