// Makes bitmap 112, the banner of the parameters dialog: the filter's name
// over a texture worked by light and dark passes of the kind the filter
// applies (a value rises while a neighbour is brighter, falls while one is
// darker, each neighbour counting with a chance of one in four).
//
// The picture is a 256 x 48 DIB with 8 bits per pixel, rows bottom-up. Its
// 256 colours form one ramp from the darkest to the lightest, so a pixel's
// index is its brightness and the passes work on the indices directly.
// Integer arithmetic only: every platform writes the same bytes.
//
//   makebanner OUTPUT.bmp     writes the banner
//   makebanner --check FILE   exit code 0 when FILE holds exactly this banner
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 48;

using Image = std::vector<uint8_t>;  // kWidth x kHeight indices, top row first

struct Colour {
    int position;  // ramp index
    int red, green, blue;
};

// The ramp: deep indigo, plum, ember, gold, cream.
const Colour kRamp[] = {
    {0, 14, 10, 34},     {70, 74, 30, 88},     {150, 190, 82, 44},
    {215, 238, 178, 80}, {255, 255, 246, 222},
};

std::vector<uint8_t> palette() {
    std::vector<uint8_t> table;  // RGBQUAD: blue, green, red, reserved
    for (int i = 0; i < 256; ++i) {
        int k = 0;
        while (kRamp[k + 1].position < i) {
            ++k;
        }
        const Colour& a = kRamp[k];
        const Colour& b = kRamp[k + 1];
        const int span = b.position - a.position;
        const int t = i - a.position;
        auto mix = [&](int from, int to) {
            return uint8_t(from + ((to - from) * t + span / 2) / span);
        };
        table.push_back(mix(a.blue, b.blue));
        table.push_back(mix(a.green, b.green));
        table.push_back(mix(a.red, b.red));
        table.push_back(0);
    }
    return table;
}

// A small deterministic generator (xorshift32).
struct Random {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
};

uint32_t hash(int x, int y, uint32_t seed) {
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// Smooth value noise, 0 to 255, with lattice cells of `cell` pixels.
int valueNoise(int x, int y, int cell, uint32_t seed) {
    const int cx = x / cell, cy = y / cell;
    // Position inside the cell, 0 to 256, eased as 3t^2 - 2t^3.
    auto ease = [](int t) { return t * t * (768 - 2 * t) >> 16; };
    const int tx = ease((x % cell) * 256 / cell);
    const int ty = ease((y % cell) * 256 / cell);
    auto at = [&](int i, int j) { return int(hash(cx + i, cy + j, seed) & 0xFF); };
    const int top = at(0, 0) * (256 - tx) + at(1, 0) * tx;
    const int bottom = at(0, 1) * (256 - tx) + at(1, 1) * tx;
    return (top * (256 - ty) + bottom * ty) >> 16;
}

Image baseTexture() {
    Image image(kWidth * kHeight);
    Random random{0x4B656C76u};
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int broad = valueNoise(x, y, 32, 1);
            const int middle = valueNoise(x, y, 9, 2);
            const int fine = int(random.next() >> 24);
            // Marbled bands bent by the broad noise.
            const int phase = (x * 3 + y * 5 + broad * 3 + middle) & 511;
            const int band = phase < 256 ? phase : 511 - phase;
            int v = (band * 5 + middle * 2 + fine) / 8;
            // Darker along the middle, where the name stands.
            const int off = y < kHeight / 2 ? kHeight / 2 - y : y - kHeight / 2;
            v = v * (40 + off * 60 / (kHeight / 2)) / 100 + 10;
            image[y * kWidth + x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    }
    return image;
}

// One light (rise) or dark (fall) iteration over the inner pixels: a value
// moves by `step` when a neighbour, counted with a chance of one in four, is
// brighter (or darker). The outermost rows and columns stay as they are.
void pass(Image& image, bool light, int step, Random& random) {
    const Image source = image;
    for (int y = 1; y < kHeight - 1; ++y) {
        for (int x = 1; x < kWidth - 1; ++x) {
            const int v = source[y * kWidth + x];
            bool moves = false;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    if ((dx != 0 || dy != 0) && (random.next() & 3) == 0) {
                        const int n = source[(y + dy) * kWidth + x + dx];
                        moves = moves || (light ? n > v : n < v);
                    }
                }
            }
            if (moves) {
                const int w = light ? v + step : v - step;
                image[y * kWidth + x] = uint8_t(w < 0 ? 0 : w > 255 ? 255 : w);
            }
        }
    }
}

// The name in a hand-drawn face: each glyph 9 columns by 13 rows, drawn at
// twice its size. Capital height 13, lower case from row 4.
struct Glyph {
    const char* rows[13];
};

const Glyph kGlyphs[] = {
    {{"##.....##", "###...###", "####.####", "##.###.##", "##..#..##", "##.....##", "##.....##",
      "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##"}},  // M
    {{".........", ".........", ".........", ".........", "..#####..", ".##...##.", "##.....##",
      "##.....##", "##.....##", "##.....##", "##.....##", ".##...##.", "..#####.."}},  // o
    {{".........", ".........", ".........", ".........", "##.####..", "####..##.", "###......",
      "##.......", "##.......", "##.......", "##.......", "##.......", "##......."}},  // r
    {{".........", ".........", ".........", ".........", "##.....##", "##.....##", "##.....##",
      ".##...##.", ".##...##.", "..##.##..", "..##.##..", "...###...", "....#...."}},  // v
    {{".........", ".........", ".........", ".........", ".######..", ".......##", ".......##",
      "..#######", ".##....##", "##.....##", "##.....##", ".##...###", "..####.##"}},  // a
    {{".........", ".........", ".........", ".........", "##.####..", "####..##.", "###....##",
      "##.....##", "##.....##", "##.....##", "##.....##", "##.....##", "##.....##"}},  // n
    {{".........", ".........", ".........", ".........", "..#####..", ".##...##.", "##.....##",
      "#########", "##.......", "##.......", "##.....##", ".##...##.", "..#####.."}},  // e
};

constexpr int kScale = 2;
constexpr int kGlyphWidth = 9 * kScale;
constexpr int kGlyphHeight = 13 * kScale;
constexpr int kGap = 4;

// 1 where the name's letters are, on the banner's grid.
std::vector<uint8_t> letterMask(int left, int top) {
    std::vector<uint8_t> mask(kWidth * kHeight, 0);
    const int count = int(sizeof kGlyphs / sizeof kGlyphs[0]);
    for (int g = 0; g < count; ++g) {
        const int x0 = left + g * (kGlyphWidth + kGap);
        for (int r = 0; r < 13; ++r) {
            for (int c = 0; c < 9; ++c) {
                if (kGlyphs[g].rows[r][c] != '#') {
                    continue;
                }
                for (int sy = 0; sy < kScale; ++sy) {
                    for (int sx = 0; sx < kScale; ++sx) {
                        const int x = x0 + c * kScale + sx, y = top + r * kScale + sy;
                        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight) {
                            mask[y * kWidth + x] = 1;
                        }
                    }
                }
            }
        }
    }
    return mask;
}

bool near(const std::vector<uint8_t>& mask, int x, int y, int radius) {
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = x + dx, py = y + dy;
            if (dx * dx + dy * dy <= radius * radius + radius && px >= 0 && px < kWidth &&
                py >= 0 && py < kHeight && mask[py * kWidth + px]) {
                return true;
            }
        }
    }
    return false;
}

Image banner() {
    Image image = baseTexture();
    Random random{0x4D6F7276u};
    for (int i = 0; i < 14; ++i) {
        pass(image, true, 5, random);
    }
    for (int i = 0; i < 14; ++i) {
        pass(image, false, 5, random);
    }

    const int count = int(sizeof kGlyphs / sizeof kGlyphs[0]);
    const int textWidth = count * kGlyphWidth + (count - 1) * kGap;
    const int left = (kWidth - textWidth) / 2;
    const int top = (kHeight - kGlyphHeight) / 2;
    const std::vector<uint8_t> mask = letterMask(left, top);
    const std::vector<uint8_t> shadow = letterMask(left + 3, top + 3);

    Image result = image;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            int v = image[y * kWidth + x];
            if (near(shadow, x, y, 2)) {
                v = v / 4;  // the shadow darkens the texture
            }
            if (mask[y * kWidth + x]) {
                // Lit from above: the letters run from cream down to gold.
                v = 255 - (y - top) * 40 / kGlyphHeight;
            } else if (near(mask, x, y, 1)) {
                v = 6;  // a dark rim around each letter
            }
            result[y * kWidth + x] = uint8_t(v);
        }
    }
    return result;
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The .bmp file: a 14-byte file header, then the 13,352 bytes the resource
// holds: information header, colour table, rows from the bottom up.
std::vector<uint8_t> bitmapFile() {
    const uint32_t tableSize = 256 * 4, pixelSize = kWidth * kHeight;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 14 + 40 + tableSize + pixelSize);
    put32(out, 0);
    put32(out, 14 + 40 + tableSize);
    put32(out, 40);
    put32(out, kWidth);
    put32(out, kHeight);  // positive: bottom-up
    put16(out, 1);        // planes
    put16(out, 8);        // bits per pixel
    put32(out, 0);        // BI_RGB
    put32(out, pixelSize);
    put32(out, 3780);  // 96 dots per inch
    put32(out, 3780);
    put32(out, 256);  // colours used
    put32(out, 0);    // all of them important
    for (uint8_t b : palette()) {
        out.push_back(b);
    }
    const Image image = banner();
    for (int y = kHeight - 1; y >= 0; --y) {
        for (int x = 0; x < kWidth; ++x) {
            out.push_back(image[y * kWidth + x]);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: makebanner OUTPUT.bmp | makebanner --check FILE\n");
        return 2;
    }
    const std::vector<uint8_t> bytes = bitmapFile();
    const char* path = argv[argc - 1];
    std::FILE* file = std::fopen(path, check ? "rb" : "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "makebanner: cannot open %s\n", path);
        return 2;
    }
    if (!check) {
        const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        return std::fclose(file) == 0 && ok ? 0 : 2;
    }
    std::vector<uint8_t> existing(bytes.size() + 1);
    const size_t read = std::fread(existing.data(), 1, existing.size(), file);
    std::fclose(file);
    if (read != bytes.size() || std::memcmp(existing.data(), bytes.data(), bytes.size()) != 0) {
        std::fprintf(stderr, "makebanner: %s is not the banner this tool makes\n", path);
        return 1;
    }
    return 0;
}
