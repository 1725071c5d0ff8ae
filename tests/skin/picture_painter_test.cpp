/*
 * Checks that the picture painter still produces exactly the same bytes for every picture it
 * knows, and handles a name it does not know. For each kind, taken in the order Kinds() returns,
 * the test paints once with the blue-grey palette and once with a warm variant. It compares the
 * width and height with those the kind declares, and compares a 64-bit FNV-1a hash of the pixel
 * bytes with a recorded value. The hash table is walked by the same index as Kinds(), so its rows
 * must keep the painter's order.
 */
#include "skin/picture_painter.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace lirko::picture_painter {
namespace {

// Standard 64-bit FNV-1a: start from the offset basis, then for each byte XOR it in and multiply
// by the FNV prime. Unsigned arithmetic wraps modulo 2^64. An empty vector returns the offset
// basis unchanged.
std::uint64_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const std::uint8_t b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

// The blue-grey palette with another ground and a rounder button.
Palette Warm_variant() {
  // Starts from a copy of Blue_grey and changes only the ground colour and the radius. A picture
  // that uses neither field therefore hashes the same under both palettes, as the equal pairs for
  // disp_bh, disp_bd and voyant_rec show.
  Palette p = Blue_grey();
  p.background = {240, 232, 218};
  p.radius = 10;
  return p;
}

// Hashes of every picture's bytes as first painted, with the blue-grey palette
// and its warm variant: a faster painter must not change a single bit.
struct Painted {
  // Must equal Kinds()[i].name for the row at index i; the test asserts this before comparing any
  // hash.
  const char* name;
  // Recorded hashes of the pixel bytes: the first painted with Blue_grey(), the second with
  // Warm_variant().
  std::uint64_t blue_grey, warm;
};
// clang-format off
constexpr Painted painted[] = {
    {"background", 0x4feb3167a8348e35ull, 0x3fa26b93106cd92dull},
    {"main_chg", 0xa65a2b259a8c2415ull, 0xe7b35e27130645d2ull},
    {"main_bh", 0xf99fe246b79fcdbfull, 0xeec7d688f3e1f6fbull},
    {"main_chd", 0x6b598b39aec704ecull, 0xf41bda8e526a6912ull},
    {"main_bd", 0x61a8468efff658c3ull, 0x8c9543fccc0eb317ull},
    {"main_cbd", 0xd209dadea6defffcull, 0xf7b1f16b868e1899ull},
    {"main_bb", 0x473f06820dc6ff1full, 0xbc8926c470fe8ea3ull},
    {"main_cbg", 0x8a3f67844e5afb5cull, 0x021410710b68dc56ull},
    {"main_bg", 0xd7066c1001de2763ull, 0x08df4bd284a5e70full},
    {"disp_chg", 0x9f013f28ea8883caull, 0xc97f46bb06c21f57ull},
    {"disp_bh", 0x5cd20f5c9be8c001ull, 0x5cd20f5c9be8c001ull},
    {"disp_chd", 0x15918136b6d4f0f7ull, 0xe5805066d9c7b16full},
    {"disp_bd", 0x8e94b7abfbcef1e1ull, 0x8e94b7abfbcef1e1ull},
    {"disp_cbd", 0x75c3d0b3eb528ea1ull, 0x14e440b15d283abcull},
    {"disp_bb", 0xcc1c2ebc8fb513f5ull, 0xcc1c2ebc8fb513f5ull},
    {"disp_cbg", 0xc5aa63b76c7be793ull, 0xdf5df431fa6b788full},
    {"disp_bg", 0x42c8bc97f22d31e5ull, 0x42c8bc97f22d31e5ull},
    {"fins_chg", 0x65f7234a38af22e4ull, 0xd4e3fbdaddb38874ull},
    {"fins_bh", 0x214fd194b2ed78e9ull, 0x214fd194b2ed78e9ull},
    {"fins_chd", 0xf72aafca259a5838ull, 0x2a93aff3e05352a0ull},
    {"fins_bd", 0xb633041f1ead5659ull, 0xb633041f1ead5659ull},
    {"fins_cbd", 0xde66431c7b6bb6b4ull, 0x9fd5f817446c1fb4ull},
    {"fins_bb", 0x33612da60bf18e49ull, 0x33612da60bf18e49ull},
    {"fins_cbg", 0xde6cc984fa81d9f8ull, 0x3b6c774652216a30ull},
    {"fins_bg", 0xf354336bf7c47e29ull, 0xf354336bf7c47e29ull},
    {"fond_fader_1", 0xf0dd010fc9a7da19ull, 0xbb630a03fa43c799ull},
    {"fond_fader_2", 0x29fe66a2c3b9c641ull, 0x5ca2b328112dc9cdull},
    {"fond_fader_3", 0xfe3a643831aec059ull, 0x2a8e0f4c56d62809ull},
    {"fader_curseur_off", 0x95fc9515148d87adull, 0x7c9416d5da9ed28dull},
    {"fader_curseur_on", 0xd576b91f7a256811ull, 0x70f95e039d307171ull},
    {"but_1_off", 0x6c49a16e9811a2cdull, 0xa73c7bad5e333c4dull},
    {"but_1_on", 0x170a07a4c585f50dull, 0x1f5e775cf7512455ull},
    {"but_1_clic", 0xa6c1413aab28efedull, 0x3fc434825a1487e5ull},
    {"but_1_inval", 0x9c1e5965dd728101ull, 0xa9806f0939e03cf5ull},
    {"but_rec_off", 0x028382dd16881d19ull, 0x3fe7547401be1e79ull},
    {"but_2_off", 0x082eddc875f95d49ull, 0xe818284a8f03eab5ull},
    {"but_2_on", 0x85db2b6a1a1afa61ull, 0x3a51d2848483a79dull},
    {"but_2_clic", 0x233ca820b8f37b95ull, 0x229601a310c2f625ull},
    {"but_2_inval", 0x9aed9881d4c423f1ull, 0x12b3fa17ac650131ull},
    {"but_3_off", 0xf13133e28ae627e9ull, 0x642dbb9de0f4e57dull},
    {"but_3_on", 0x471b3213640b9ed9ull, 0xdc17ae834e2b9ff1ull},
    {"but_3_clic", 0x6e77503179a390cdull, 0xa6c067ea430d67f1ull},
    {"but_3_inval", 0xd9ef66eeec906a3dull, 0x1eb5bbcd16219f09ull},
    {"bitmap_play", 0x75abe7f32c7b4c6full, 0x0d107562f241867aull},
    {"bitmap_pause", 0x586019c4e4741ec6ull, 0x113763c9c8b3a667ull},
    {"bitmap_stop", 0x28311069d67ff988ull, 0x517c7d69ec341b78ull},
    {"bitmap_open", 0x440a3ed270e97d00ull, 0xdaa1e4a462fd15c0ull},
    {"voyant_rec", 0xa8587dd62befef33ull, 0xa8587dd62befef33ull},
    {"loop_off", 0xe383ef38f90d3d16ull, 0xa18f79cfdde1b772ull},
    {"loop_on", 0x8095d34c2eff25f1ull, 0x4949fdc187767995ull},
    {"plus", 0xefdd0456c6f38778ull, 0x8d5826c41fe48018ull},
    {"moins", 0xb373cb47b95c7390ull, 0xc2acc1425dc57b28ull},
    {"tri_haut", 0xc7dd0ed737e401a0ull, 0x1ce0bd2be64546bcull},
    {"tri_bas", 0x0f012c5a6ba47360ull, 0x255c19d2838336ccull},
    {"tri_gauche", 0x4a16e907d6cdad20ull, 0x11faeb03d17b1178ull},
    {"tri_droite", 0x1c7be89e1ecf3b28ull, 0x9b364793759c8278ull},
    {"cible", 0xa9a3f1fdf0fc60b5ull, 0x7269a98cff53faa5ull},
    {"asc_h_g", 0x7bd62ce4883a1679ull, 0x3d57415acefddaf9ull},
    {"asc_h_c", 0xd0c65bafd5194ae9ull, 0x5333a4e773801dc1ull},
    {"asc_h_d", 0xa101986f306f63f1ull, 0x562df55c2a6a2c11ull},
    {"asc_h_curs_off", 0x1f4b30d1a5b50e77ull, 0xc9bae7c5e182917full},
    {"asc_h_curs_on", 0x96c527a9f6b61e63ull, 0x29c545886c35f36bull},
    {"asc_h_curs_inval", 0xfdcf67adc5e75a64ull, 0xcdd8354e6e062707ull},
    {"asc_v_h", 0x47ac0efa3abd031dull, 0xfce995c0a594957dull},
    {"asc_v_c", 0xd0c65bafd5194ae9ull, 0x5333a4e773801dc1ull},
    {"asc_v_b", 0x26a39936eea70c3dull, 0x2707a63f5e40cdedull},
    {"asc_v_curs_off", 0x6d14b481efa37e8bull, 0x7ad9f55d9d716903ull},
    {"asc_v_curs_on", 0x1b610b46e149a677ull, 0x13bb676f502144a7ull},
    {"asc_v_curs_inval", 0x4b90f4958d370348ull, 0x0e58b804aa82725bull},
};
// clang-format on

TEST(Picture_painter, Paints_every_picture_bit_for_bit_as_before) {
  // Checked first so that the index loop cannot run past either table. A kind added to the painter
  // needs a row here at the same position.
  ASSERT_EQ(std::size(painted), Kinds().size());
  const Palette warm = Warm_variant();
  for (std::size_t i = 0; i < std::size(painted); ++i) {
    const Picture_kind& kind = Kinds()[i];
    // ASSERT stops the test at the first misplaced row, so no hash is compared against another
    // picture's record.
    ASSERT_EQ(kind.name, painted[i].name);
    const Picture picture = Paint(kind.name, Blue_grey());
    EXPECT_EQ(picture.width, kind.width) << kind.name;
    EXPECT_EQ(picture.height, kind.height) << kind.name;
    // Streaming the kind's name into each expectation makes a failure report which picture
    // changed.
    EXPECT_EQ(Fnv1a(picture.pixels), painted[i].blue_grey) << kind.name;
    // The warm painting is checked by its hash alone; its size is already covered by the blue-grey
    // painting of the same name.
    EXPECT_EQ(Fnv1a(Paint(kind.name, warm).pixels), painted[i].warm) << kind.name;
  }
}

// "but_4_off" is not among the kinds, which stop at but_3 and but_rec. Paint returns width 0 and
// no pixels for it rather than throwing.
TEST(Picture_painter, Unknown_name_gives_an_empty_picture) {
  const Picture none = Paint("but_4_off", Blue_grey());
  EXPECT_EQ(none.width, 0);
  EXPECT_TRUE(none.pixels.empty());
}

}  // namespace
}  // namespace lirko::picture_painter
