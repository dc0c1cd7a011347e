#include "host/outputs/ycbcr.h"

#include <cstring>

namespace host {

namespace {

// A doubled pixel's two bytes in one store.
inline void store_pair(std::uint8_t* to, std::uint8_t v) {
    const auto pair = static_cast<std::uint16_t>(v * 0x0101);
    std::memcpy(to, &pair, 2);
}

inline std::uint8_t mean4(int a, int b, int c, int d) { return static_cast<std::uint8_t>((a + b + c + d + 2) >> 2); }

}  // namespace

// The converter's cache, through a local pointer: the byte stores into the
// planes cannot then make the compiler read it again.
class ColourLookup {
public:
    explicit ColourLookup(YCbCrConverter& converter) : cache_(converter.cache_.data()) {}
    YCbCr operator()(const std::uint8_t* rgb) {
        const std::uint32_t key = std::uint32_t{rgb[0]} | std::uint32_t{rgb[1]} << 8 | std::uint32_t{rgb[2]} << 16 | 1u << 24;
        if (key == last_key_) return last_;  // runs of one colour are the common case
        last_key_ = key;
        YCbCrConverter::Entry& e = cache_[(key * 0x9E3779B1u) >> (32 - YCbCrConverter::cache_bits)];
        if (e.key != key) e = {key, ycbcr_of(rgb[0], rgb[1], rgb[2])};
        last_ = e.value;
        return last_;
    }

private:
    YCbCrConverter::Entry* cache_;
    std::uint32_t last_key_ = 0;
    YCbCr last_{};
};

void YCbCrConverter::convert(const pc::Picture& in, int factor, Chroma chroma, const PlanesOut& out) {
    const int w = in.width, h = in.height;
    const std::uint8_t* rgb = in.rgb.data();
    const std::size_t in_pitch = std::size_t(w) * 3;
    ColourLookup lookup(*this);
    if (factor == 2) {
        for (int sy = 0; sy < h; ++sy) {
            const std::uint8_t* p = rgb + sy * in_pitch;
            std::uint8_t* y = out.y + std::ptrdiff_t(2 * sy) * out.y_pitch;
            if (chroma == Chroma::full) {
                std::uint8_t* cb = out.cb + std::ptrdiff_t(2 * sy) * out.chroma_pitch;
                std::uint8_t* cr = out.cr + std::ptrdiff_t(2 * sy) * out.chroma_pitch;
                for (int sx = 0; sx < w; ++sx, p += 3) {
                    const YCbCr v = lookup(p);
                    store_pair(y + 2 * sx, v.y);
                    store_pair(cb + 2 * sx, v.cb);
                    store_pair(cr + 2 * sx, v.cr);
                }
                std::memcpy(cb + out.chroma_pitch, cb, std::size_t(2 * w));
                std::memcpy(cr + out.chroma_pitch, cr, std::size_t(2 * w));
            } else {
                std::uint8_t* cb = out.cb + std::ptrdiff_t(sy) * out.chroma_pitch;
                std::uint8_t* cr = out.cr + std::ptrdiff_t(sy) * out.chroma_pitch;
                for (int sx = 0; sx < w; ++sx, p += 3) {
                    const YCbCr v = lookup(p);
                    store_pair(y + 2 * sx, v.y);
                    cb[sx] = v.cb;
                    cr[sx] = v.cr;
                }
            }
            std::memcpy(y + out.y_pitch, y, std::size_t(2 * w));
        }
        return;
    }
    if (chroma == Chroma::full) {
        for (int sy = 0; sy < h; ++sy) {
            const std::uint8_t* p = rgb + sy * in_pitch;
            std::uint8_t* y = out.y + std::ptrdiff_t(sy) * out.y_pitch;
            std::uint8_t* cb = out.cb + std::ptrdiff_t(sy) * out.chroma_pitch;
            std::uint8_t* cr = out.cr + std::ptrdiff_t(sy) * out.chroma_pitch;
            for (int sx = 0; sx < w; ++sx, p += 3) {
                const YCbCr v = lookup(p);
                y[sx] = v.y;
                cb[sx] = v.cb;
                cr[sx] = v.cr;
            }
        }
        return;
    }
    for (int sy = 0; sy + 1 < h; sy += 2) {
        const std::uint8_t* p0 = rgb + sy * in_pitch;
        const std::uint8_t* p1 = p0 + in_pitch;
        std::uint8_t* y0 = out.y + std::ptrdiff_t(sy) * out.y_pitch;
        std::uint8_t* y1 = y0 + out.y_pitch;
        std::uint8_t* cb = out.cb + std::ptrdiff_t(sy / 2) * out.chroma_pitch;
        std::uint8_t* cr = out.cr + std::ptrdiff_t(sy / 2) * out.chroma_pitch;
        for (int sx = 0; sx + 1 < w; sx += 2, p0 += 6, p1 += 6) {
            const YCbCr a = lookup(p0), b = lookup(p0 + 3), c = lookup(p1), d = lookup(p1 + 3);
            y0[sx] = a.y;
            y0[sx + 1] = b.y;
            y1[sx] = c.y;
            y1[sx + 1] = d.y;
            cb[sx / 2] = mean4(a.cb, b.cb, c.cb, d.cb);
            cr[sx / 2] = mean4(a.cr, b.cr, c.cr, d.cr);
        }
    }
}

}  // namespace host
