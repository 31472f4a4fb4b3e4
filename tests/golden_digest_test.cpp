// SPDX-License-Identifier: BSD-2-Clause
// One fixed set of results for every path and every platform build: the
// SHA-256 of each output plane (its samples, row after row) for a fixed set
// of generated planes, both modes and strengths 1, 5 and 10. The planes are
// made here from integer arithmetic alone, so every compiler and standard
// library builds the same bytes; the entry point, each compiled kernel path
// the CPU runs, and the tests' own per-sample model must all give the digests
// of the table. A path this CPU cannot run is skipped, not passed.
//
// ZANFOR_PRINT_GOLDEN=1 prints the table rows from the model's results.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "black_stretch.h"
#include "dark_curve.h"
#include "kernel_table.h"
#include "support/reference_model.h"
#include "support/sha256.h"
#include "zanfor_rizazeridez.h"

namespace {

using zanfor::KernelPath;

// Unsigned 64-bit arithmetic wraps by definition, so a given input yields the same value on every
// platform. The addition comes first because the xor and multiply steps alone would map 0 to 0.
uint64_t mix(uint64_t x) {  // splitmix64's finaliser
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// kFill computes nothing per sample and uses the seed itself as its value.
enum class Content { kPhoto, kDarkNoise, kRamp, kFill };

// The stride must be at least the width, since make_plane lays the rows out one stride apart. The
// name only labels failures and the printed table; changing any other field that a sample or the
// layout uses changes the digests.
struct Fixture {
    const char* name;
    Content content;
    uint32_t width, height, stride;
    uint32_t seed;  // the fill value for kFill
};

// A dark photo-like scene: a floor-to-ceiling gradient, a lit window, a few
// shaded round objects with soft edges, a vignette and fine sensor noise.
uint8_t photo_sample(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t seed) {
    // The background rises from 22 in the top row to 69 in the bottom one: for h = 144 and y =
    // 143, 48 * 143 / 144 truncates to 47.
    int32_t v = 22 + static_cast<int32_t>(48 * y / h);
    // The window's left edge moves with the seed. For 176x144 and seed 1 it covers columns 52 to
    // 80 and rows 18 to 53, and brightens from 170 at its left edge to 227 at its right.
    const uint32_t wx0 = w * (2 + seed % 3) / 10, wx1 = wx0 + w / 6, wy0 = h / 8, wy1 = h / 8 + h / 4;
    if (x >= wx0 && x < wx1 && y >= wy0 && y < wy1) v = 170 + static_cast<int32_t>(60 * (x - wx0) / (wx1 - wx0));
    // Each disc replaces the value instead of adding to it, so a later disc covers earlier ones
    // and the window. Using seed * 16 + k gives the five discs separate hash inputs that no other
    // fixture's seed repeats.
    for (uint32_t k = 0; k < 5; ++k) {
        const uint64_t r = mix(seed * 16 + k);
        const int32_t cx = static_cast<int32_t>(r % w), cy = static_cast<int32_t>((r >> 16) % h);
        // For h = 144 the radius lies between 14 and 41. A disc may reach over the border of the
        // plane, because only its centre is kept inside.
        const int32_t radius = static_cast<int32_t>(h / 10 + (r >> 32) % (h / 5));
        const int32_t dx = static_cast<int32_t>(x) - cx, dy = static_cast<int32_t>(y) - cy;
        // Comparing squared distances avoids a square root, and with it any floating-point
        // difference between platforms.
        const int64_t d2 = int64_t{dx} * dx + int64_t{dy} * dy, r2 = int64_t{radius} * radius;
        if (d2 < r2) {
            const int32_t light = static_cast<int32_t>(30 + (r >> 40) % 150);
            // Brightness falls from light at the centre to about half of it at the rim. With light
            // 100 and radius 20, a squared distance of 200 gives 100 - 50 * 200 / 400 = 75, then
            // 85 left of the centre or 69 otherwise. The products run left to right, so regrouping
            // them would change the truncation and the digests.
            v = light - static_cast<int32_t>(light / 2 * d2 / r2) + (dx < 0 ? 10 : -6);
        }
    }
    // Doubled coordinates measure the distance from the centre without halves. The darkening is 0
    // at the centre and reaches the full 24 at x = 0, y = 0, where the numerator is 24 times the
    // divisor.
    const int64_t ex = int64_t{2 * static_cast<int32_t>(x) - static_cast<int32_t>(w)};
    const int64_t ey = int64_t{2 * static_cast<int32_t>(y) - static_cast<int32_t>(h)};
    v -= static_cast<int32_t>(24 * (ex * ex + ey * ey) / (int64_t{w} * w + int64_t{h} * h));
    // Noise of -4 to 4. Row and column occupy separate halves of the 64-bit input, so no two
    // samples of a plane hash the same number.
    v += static_cast<int32_t>(mix((uint64_t{y} << 32 | x) ^ seed) % 9) - 4;
    // The top left corner can fall to 22 - 24 - 4 = -6 where no disc covers it, and a bare
    // conversion would turn that into 250.
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

uint8_t sample(const Fixture& f, uint32_t x, uint32_t y) {
    switch (f.content) {
        case Content::kPhoto: return photo_sample(x, y, f.width, f.height, f.seed);
        // Values 0 to 47, hashed from the position alone, so a sample does not depend on the order
        // in which the plane is filled.
        case Content::kDarkNoise: return static_cast<uint8_t>(mix((uint64_t{y} << 32 | x) ^ f.seed) % 48);
        // The divisor is larger than the greatest x + 3 * y, so the ramp stops short of 255: in
        // the 1000x200 plane the last sample is 1596 * 255 / 1600 = 254.
        case Content::kRamp: return static_cast<uint8_t>((x + 3 * y) * 255 / (f.width + 3 * f.height));
        case Content::kFill: break;
    }
    return static_cast<uint8_t>(f.seed);
}

// Sizes from the smallest to the largest accepted, both sides of the grid
// switch at 352, widths that are no multiple of 8, strides above the width.
constexpr Fixture kFixtures[] = {
    {"photo 176x144", Content::kPhoto, 176, 144, 176, 1},
    {"photo 352x288", Content::kPhoto, 352, 288, 360, 2},
    {"photo 353x289", Content::kPhoto, 353, 289, 353, 3},
    {"photo 720x576", Content::kPhoto, 720, 576, 736, 4},
    {"photo 1280x720", Content::kPhoto, 1280, 720, 1280, 5},
    {"photo 1917x1080", Content::kPhoto, 1917, 1080, 1920, 6},
    {"photo 1920x1088", Content::kPhoto, 1920, 1088, 1920, 7},
    {"dark noise 641x479", Content::kDarkNoise, 641, 479, 700, 8},
    {"ramp 1000x200", Content::kRamp, 1000, 200, 1000, 0},
    {"fill 0 176x144", Content::kFill, 176, 144, 176, 0},
    {"fill 18 640x480", Content::kFill, 640, 480, 640, 18},
    {"fill 100 1920x1088", Content::kFill, 1920, 1088, 1920, 100},
    {"fill 255 177x145", Content::kFill, 177, 145, 200, 255},
};
// Sizes kGolden, whose row i belongs to fixture i. A fixture that is added, removed or moved needs
// the same change in that table, and a new kFixturesDigest.
constexpr std::size_t kFixtureCount = sizeof kFixtures / sizeof kFixtures[0];

// The order here and in kStrengths fixes the columns of kGolden: check_table and the printing code
// both walk modes outside and strengths inside.
constexpr uint32_t kModes[] = {1, 2};
constexpr uint32_t kStrengths[] = {1, 5, 10};
// Must stay the number of modes times the number of strengths, 2 * 3, because check_table counts
// its column up once per call.
constexpr std::size_t kCallsPerFixture = 6;

// SHA-256 of all the generated planes, pads included, one after another.
constexpr const char* kFixturesDigest = "ae0783a1850e6814dcac0faff4cbfa64a531d4e247768d88e38059116cf54304";

// kGolden[fixture][mode 1 strengths 1, 5, 10, then mode 2 strengths 1, 5, 10]
const char* const kGolden[kFixtureCount][kCallsPerFixture] = {
    {  // photo 176x144
        "ba8cf29ebab7547f0cfa4bbb1134b2bd1b6a87bf1f59280650ebb81c2bf89a46",
        "e13c08507c26fed89d7f0e1db38681b7839dd4f1eedef9ff61dc9884e8f7e6da",
        "c5759622ff82c63346d380f0bf23d13c563ac40c1b63014384262fc15687496a",
        "7fefdc72935a3eeaf391993c0a929b287a4aa703cb3e77136f208f59fdea6dbc",
        "5a5355efc0d0900671090faaae8df626a593f505b110fee6654f2807465bd9ca",
        "b50f7edcaff262ce3f100f917f6b980747c1b77f9d6e2dedf49ee40e573beee3",
    },
    {  // photo 352x288
        "d6f7848d8f5152c0ede93243e3188b5ff5970b3a38845ed7a3b5cb919f8120a6",
        "8800734f8685aa0b9c70813197ea3297238daeddb3626bcdeb2f97a97fb38e53",
        "5ed1e970c078d077d1f909dcc37e838fe2d1172b595b1d8e5d7ee2b7709417eb",
        "02e6ad1506a81431b910751fabf959d317b39880622b9c37d49f80bcdb6b2830",
        "b3f25382b679a294da9fdafa547bf369ece4f55eebce32fd41a9417bef13960d",
        "a854756a6c949019d0f7dfcdd61f125b06442a0ec15d767414f4a35f683f5828",
    },
    {  // photo 353x289
        "ab503ddaef03b390b51dca6ec596ccb398b8193a67b77e63bd7a5658450fbd76",
        "18c2a993b884997c9210faa88542c0f3ed0832dc3940559774a4c97151cccf7a",
        "14f2c0a0f903f564b7eef8e8668819f721a41df53c33626b62ae4a25daffe60f",
        "0b9946d9bb302c4c776c67b46ad80499bb1f9402cff5318fca701e670c183f1a",
        "3ca830a944ce5902ea73bc5aaf93bcf404aee5cc8ac12056c286298601f203ac",
        "0321588bb13b5fc2f6cd9bed077e486768fb2903874603b0557dbc62e711f055",
    },
    {  // photo 720x576
        "3a1c9305ba31646b59b4d75217916876d64dabf303f61bbbbc2b8092fe645fa6",
        "9f1029575e03f9135761941c29b121014e9736af563f126cd439f1f6d5e6db8a",
        "b208e4a0568c619f066e3bfaf3e659dbd7a2fdf679ff95cb6f52b71f6ffae22d",
        "0680eba8ab7a7a0b050bb58e9ebf022f2e3136705377c819e290c9e54feabc3a",
        "059bb33f11533deb47bfcfd9616e1c7ec9e086df52b6abc137134647e9958cad",
        "1224807faeca33776ac55fc3e76d5bf788ad9197caae60a7774fbd2d06bf888f",
    },
    {  // photo 1280x720
        "c5a9d8d7422ed46d727a688e4a5889745402a832b949387313eba147b9486052",
        "5481b7eb5403aaa33d43b710d01deb150f262405f4ff2b4510d7a41233b6bd5d",
        "e8dc42753f800c82416989488536dc4d0041b874a0b130c854d4fa28bffc4edd",
        "1319800aeaf32c17936866fbe5d3c5be8bb425efaed6964809dcb7c42974d84f",
        "d89abf1fd7f64fbde79da02c064b28245c102dbec2fd749fc038a1fc1cf7966f",
        "06cc454f7b8545f4fb778f1efd814dcb067c98b31b395a24937f112c88eb3dd4",
    },
    {  // photo 1917x1080
        "c4a9ea365aaaec85f9d9f8c4c639794b902f4126318fb9fbada09c0811a10537",
        "aaaf28f8a441c6016fd647a8f928dfe740f71c181997b7473140cf54369722e6",
        "94155cd1b6ed5d05603fabc91e8189690604337aae555307276f9d1628ca5e49",
        "57e6b298969a3c449541f29ff60a8ee3987152a417b3e4a21b25b6156815b7fb",
        "a2d81edc148f75dd364e7db8737bba41a50631d30915bb2fc859eefd76014a2d",
        "060b4641c22fa0429ae16e32c0df4525fe9f2b0bc7dadab5f379cce3fa0fb82c",
    },
    {  // photo 1920x1088
        "0abc9f6c8e03f7c25de4b7231ccec1e7cecaf8f0a531c51a636a97b2d2f44b39",
        "53087cfcdaf8086716aefdc5006894307ca34057260b38cf37516456c74c59a9",
        "66926e20312d168ef40f035a7900eb3ee0c1e868830028872660b4d5899773b1",
        "221cbb1f21b4ab0f617dcf51a456733472d6d252d2eb7a611404f7368bbe5f22",
        "1fbf3090422db084d28bd8b4e2c1b1fcd292ced7c747fbf27fc18f7a1a4e7623",
        "b38e493c91db3bec7d26af4f3f2931b4cb1026aa5c80f8f01e06737c53c6e7c9",
    },
    {  // dark noise 641x479
        "b17f8657ffabbcbfbe99261cf791ff2f874e12d0feeef34e67d2a16ba0417fc6",
        "bf185d8c3dde093a1cdace62188535a95dac7f6307d886dd77543ba569431f53",
        "9f8fc3cb3279af831d4b9a1a64bc4791596f31b64d50305c15ee458debcc00f1",
        "c42afddbfa856e617a91b5c5bb42c656bf90cdffd4ed262df5e9fddd775e02a1",
        "c42afddbfa856e617a91b5c5bb42c656bf90cdffd4ed262df5e9fddd775e02a1",
        "2c55f0dacfbb3c0dc4ec77a013599ddd391b3dbfe0499dccae5a9c5794936826",
    },
    {  // ramp 1000x200
        "6096681d239286d886a6dbb7ce58f19ebfa749e85af68219f6e8519ee81884c4",
        "1fb871fd11ff35e37fc18d639fbe4d64c5e3656bca50cd655f6fed9116c18871",
        "fd2853cd7705b9d12f7e8cc823a05f55b25be48785e02a4c8d204d91e1ae86e5",
        "38741044e5de69b411123972cd9accd10873055019e7bc12b2e901b598880bcd",
        "f3a9c131312447364ea5b249780248ad05e5c673b744453b51002011eb4b52e5",
        "0b60e8ec508d4355fb74b30f8f37cffaaa84d9552216292b60259ec8b0605a0c",
    },
    {  // fill 0 176x144
        "6f51e5e322486fb217dc1056279db1a58e8a3209a8d3cf4b3de92c7bb5a04d9e",
        "6f51e5e322486fb217dc1056279db1a58e8a3209a8d3cf4b3de92c7bb5a04d9e",
        "6f51e5e322486fb217dc1056279db1a58e8a3209a8d3cf4b3de92c7bb5a04d9e",
        "6f51e5e322486fb217dc1056279db1a58e8a3209a8d3cf4b3de92c7bb5a04d9e",
        "6f51e5e322486fb217dc1056279db1a58e8a3209a8d3cf4b3de92c7bb5a04d9e",
        "6f51e5e322486fb217dc1056279db1a58e8a3209a8d3cf4b3de92c7bb5a04d9e",
    },
    {  // fill 18 640x480
        "e033e6f8829dea8cd1756a7cfa1f8b51210f3d1bc1fdd5ca64f91049f9a3f972",
        "91f1ed45bf609a23fbdcfd037027c2e271484f58321a4707e889d11859d8453d",
        "bd8917632526dba50a11b00195d17bf229adb8558acbf1a4df31c2f6163bea53",
        "7818f5542a0404157573be6cffc0e0c8e68ce3c0f5d17d07ccdd9313fb700baf",
        "7818f5542a0404157573be6cffc0e0c8e68ce3c0f5d17d07ccdd9313fb700baf",
        "7818f5542a0404157573be6cffc0e0c8e68ce3c0f5d17d07ccdd9313fb700baf",
    },
    {  // fill 100 1920x1088
        "69325201a11cbfcbc924fdd30d50aaf94e71219951ba6152665cd0a13ddaa792",
        "c9259dac017955f0431431ea31a5c7917390f6f9d78e2946ff14a20af778a910",
        "f72d1acb17b6ce36e60f0e0eac459788b0c79ac69f2ac82a0c4fb1dc452e00c5",
        "be51fdb71218ccda7b2a9d0a16f5f2d135ac3d0ab658e1ddc62acffa86c7c54d",
        "f7c8b7c984dc4b93a2618e9192686739260b255592902e89c1e35ef1686e9b77",
        "811e27ee5bd976712a1d1313adf1c43236e730d6b0d8bc3d5b08ccb8fe920f60",
    },
    {  // fill 255 177x145
        "53b1f0f7266faa9496c1fb65d3622570e911af86ba6a2ff88dc3e71c4e402614",
        "53b1f0f7266faa9496c1fb65d3622570e911af86ba6a2ff88dc3e71c4e402614",
        "53b1f0f7266faa9496c1fb65d3622570e911af86ba6a2ff88dc3e71c4e402614",
        "27f36dc0d5c013e7f0b9e5094d7f91cefcb936affa5339034bf83f762dbda4e3",
        "5dc9b86e3504767b87249a4ffadb3a02effbeff2227183d96d9f4e332cc75bd7",
        "5dc9b86e3504767b87249a4ffadb3a02effbeff2227183d96d9f4e332cc75bd7",
    },
};

std::vector<uint8_t> make_plane(const Fixture& f) {
    // The last row ends at its last sample, with no pad after it: 352x288 with stride 360 takes
    // 287 * 360 + 352 = 103672 bytes. Bytes between rows keep the filler 0x5A, which is part of
    // kFixturesDigest.
    std::vector<uint8_t> plane(std::size_t{f.height - 1} * f.stride + f.width, 0x5A);
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x) plane[std::size_t{y} * f.stride + x] = sample(f, x, y);
    return plane;
}

// Made once per process: every check starts from copies.
const std::vector<uint8_t>& fixture_plane(std::size_t index) {
    // A function-local static is built on first use, exactly once even if threads race for it. It
    // is const and lives until the process ends, so the returned references stay valid and no
    // check can alter another's input.
    static const std::vector<std::vector<uint8_t>> planes = [] {
        std::vector<std::vector<uint8_t>> all;
        for (const Fixture& f : kFixtures) all.push_back(make_plane(f));
        return all;
    }();
    return planes[index];
}

// Hashes only the first width samples of each row, so the result does not depend on the stride or
// the pad bytes. The fixtures digest differs here: it takes whole buffers.
std::string digest(const std::vector<uint8_t>& plane, const Fixture& f) {
    testing_support::Sha256 sha;
    for (uint32_t y = 0; y < f.height; ++y) sha.update(plane.data() + std::size_t{y} * f.stride, f.width);
    return sha.hex_digest();
}

using Enhance = uint8_t (*)(uint8_t* base, const Fixture& f, uint32_t mode, uint32_t strength, const void* context);

// Runs every call of the table through `enhance` and compares the digests.
void check_table(Enhance enhance, const void* context) {
    for (std::size_t i = 0; i < kFixtureCount; ++i) {
        const Fixture& f = kFixtures[i];
        const std::vector<uint8_t>& original = fixture_plane(i);
        std::size_t call = 0;
        for (const uint32_t mode : kModes) {
            for (const uint32_t strength : kStrengths) {
                // Enhancing overwrites its input, so each call needs a fresh copy; otherwise
                // strength 5 would start from the result of strength 1.
                std::vector<uint8_t> plane = original;
                // A refused call ends the whole check, as its plane is not worth hashing, while a
                // wrong digest below only records a failure, so one run lists every differing
                // entry. ASSERT_EQ returns without a value, which is why check_table is void.
                ASSERT_EQ(enhance(plane.data(), f, mode, strength, context), 0) << f.name;
                EXPECT_EQ(digest(plane, f), kGolden[i][call])
                    << f.name << ", mode " << mode << ", strength " << strength;
                ++call;
            }
        }
    }
}

// The context is unused and left unnamed; the parameter is there to fit the Enhance signature.
uint8_t through_entry_point(uint8_t* base, const Fixture& f, uint32_t mode, uint32_t strength, const void*) {
    return ContrastEnhanceInterface(base, f.stride, f.width, f.height, mode, strength);
}

uint8_t through_model(uint8_t* base, const Fixture& f, uint32_t mode, uint32_t strength, const void*) {
    return model::enhance(base, f.stride, f.width, f.height, mode, strength);
}

// The context must point to a KernelTable, since the cast cannot check it. The table goes straight
// to the mode's own function, and every mode other than 1 takes the black stretch branch;
// check_table passes just 1 and 2.
uint8_t through_path(uint8_t* base, const Fixture& f, uint32_t mode, uint32_t strength, const void* context) {
    const auto& path = *static_cast<const zanfor::KernelTable*>(context);
    return mode == 1 ? zanfor::dark_curve_enhance(path, base, f.stride, f.width, f.height, strength)
                     : zanfor::black_stretch_enhance(path, base, f.stride, f.width, f.height, strength);
}

// Published test vectors for the hash helper. When this test fails, the digest mismatches in the
// other tests say nothing about the enhancement.
TEST(GoldenDigests, Sha256OfKnownMessages) {
    auto sha = [](const std::string& text) {
        testing_support::Sha256 digest;
        digest.update(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        return digest.hex_digest();
    };
    EXPECT_EQ(sha(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // At 56 bytes the message leaves no room in its 64-byte block for the padding bit and the
    // 8-byte length, so the padding has to spill into a second block.
    EXPECT_EQ(sha("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // One million bytes are exactly 15625 blocks of 64, so the padding makes up a block of its
    // own. They arrive in a single update, which also covers input spanning many blocks.
    EXPECT_EQ(sha(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(GoldenDigests, TheFixturesAreTheOnesTheTableWasMadeFrom) {
    // The generated planes themselves, so that a change of the generator
    // shows as such rather than as a wrong result of every path.
    testing_support::Sha256 all;
    // One running hash covers every plane in table order, so reordering the fixtures changes the
    // digest even when no sample does.
    for (std::size_t i = 0; i < kFixtureCount; ++i) all.update(fixture_plane(i).data(), fixture_plane(i).size());
    EXPECT_EQ(all.hex_digest(), kFixturesDigest);
}

TEST(GoldenDigests, EntryPointMatchesTheTable) { check_table(through_entry_point, nullptr); }

TEST(GoldenDigests, ModelMatchesTheTable) {
    // Only the variable's presence counts, so setting it to 0 also prints. The rows come out in
    // the layout of the source, ready to replace the digest and the body of kGolden.
    if (std::getenv("ZANFOR_PRINT_GOLDEN") != nullptr) {
        testing_support::Sha256 all;
        for (const Fixture& f : kFixtures) {
            const std::vector<uint8_t> plane = make_plane(f);
            // Hashes whole buffers in the order of kFixtures, the same way as the fixtures test,
            // so the printed value is the one that test compares with.
            all.update(plane.data(), plane.size());
        }
        std::printf("constexpr const char* kFixturesDigest = \"%s\";\n", all.hex_digest().c_str());
        for (const Fixture& f : kFixtures) {
            const std::vector<uint8_t> original = make_plane(f);
            std::printf("    {  // %s\n", f.name);
            for (const uint32_t mode : kModes)
                for (const uint32_t strength : kStrengths) {
                    std::vector<uint8_t> plane = original;
                    model::enhance(plane.data(), f.stride, f.width, f.height, mode, strength);
                    std::printf("        \"%s\",\n", digest(plane, f).c_str());
                }
            std::printf("    },\n");
        }
        // Pushes the buffered rows out before gtest reports the skip.
        std::fflush(stdout);
        // Leaves the test here, so a run that prints a new table is not compared with the old one.
        GTEST_SKIP() << "printed the table";
    }
    check_table(through_model, nullptr);
}

// Indexed by the position in compiled_kernel_paths(), named by the path.
class GoldenDigestsOnPath : public ::testing::TestWithParam<std::size_t> {};

TEST_P(GoldenDigestsOnPath, MatchesTheTable) {
    const KernelPath& path = zanfor::compiled_kernel_paths()[GetParam()];
    // Every required bit must be present, not just one of them: if a path needs 6 and the CPU
    // reports 2, the masked value is 2 and the path is skipped.
    if ((path.required & zanfor::detect_cpu_features()) != path.required)
        GTEST_SKIP() << path.kernels->name << " not run: this CPU lacks its instructions";
    // The table travels as an untyped pointer through check_table, and through_path casts it back
    // to the same type.
    check_table(through_path, path.kernels);
}

INSTANTIATE_TEST_SUITE_P(EveryCompiledPath, GoldenDigestsOnPath,
                         ::testing::Range(std::size_t{0}, zanfor::compiled_kernel_paths().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             // Works on a copy of the kernel name, because gtest accepts only
                             // letters, digits and underscores in a parameterised test's name.
                             // Names must also be unique, so two paths may not differ in
                             // punctuation alone: "a-b" and "a.b" would both become "a_b".
                             std::string name = zanfor::compiled_kernel_paths()[param.param].kernels->name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
