#include "kit/media/Mp4Reader.h"

#include <cmath>
#include <fstream>

namespace kit {

namespace {

uint32_t be32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint64_t be64(const unsigned char* p) {
    return (uint64_t(be32(p)) << 32) | be32(p + 4);
}
double fixed1616(const unsigned char* p) {
    return static_cast<int32_t>(be32(p)) / 65536.0;
}

Error readFailure(const std::string& text) {
    return Error{Mp4Reader::kErrorDomain, -11829, "无法读取视频：" + text};
}

struct Box {
    std::string type;
    uint64_t start = 0;    // of the header
    uint64_t payload = 0;  // first byte after the header
    uint64_t end = 0;
};

// A box header inside [from, limit) of a buffer; fails when it does not fit.
Result<Box> boxIn(const std::string_view& bytes, uint64_t base, uint64_t from, uint64_t limit) {
    if (limit - from < 8) return readFailure("盒子头不完整");
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + (from - base));
    uint64_t size = be32(p);
    Box box{std::string(reinterpret_cast<const char*>(p + 4), 4), from, from + 8, 0};
    if (size == 1) {
        if (limit - from < 16) return readFailure("盒子头不完整");
        size = be64(p + 8);
        box.payload = from + 16;
    } else if (size == 0) {
        size = limit - from;
    }
    if (size < box.payload - from || size > limit - from)
        return readFailure("盒子“" + box.type + "”的长度越界");
    box.end = from + size;
    return box;
}

// Every child box of [from, to), in order; fails on the first box that does not fit.
Result<std::vector<Box>> children(const std::string_view& bytes, uint64_t base, uint64_t from,
                                  uint64_t to) {
    std::vector<Box> out;
    while (from < to) {
        auto box = boxIn(bytes, base, from, to);
        if (!box) return box.error();
        out.push_back(*box);
        from = box->end;
    }
    return out;
}

std::optional<Box> child(const std::vector<Box>& boxes, const char* type) {
    for (const auto& b : boxes)
        if (b.type == type) return b;
    return std::nullopt;
}

struct TrackInfo {
    bool video = false;
    Size size;
    AffineTransform transform;
};

Result<Mp4Summary> parseMovie(std::string_view bytes, uint64_t base, const Box& moov) {
    auto boxes = children(bytes, base, moov.payload, moov.end);
    if (!boxes) return boxes.error();
    auto mvhd = child(*boxes, "mvhd");
    if (!mvhd) return readFailure("缺少影片头");
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + (mvhd->payload - base));
    uint64_t len = mvhd->end - mvhd->payload;
    if (len < 4) return readFailure("影片头太短");
    int version = p[0];
    uint64_t timescale = 0, duration = 0;
    if (version == 1) {
        if (len < 32) return readFailure("影片头太短");
        timescale = be32(p + 20);
        duration = be64(p + 24);
    } else {
        if (len < 20) return readFailure("影片头太短");
        timescale = be32(p + 12);
        duration = be32(p + 16);
    }
    if (timescale == 0) return readFailure("影片头的时间刻度为0");
    Mp4Summary summary;
    summary.duration = static_cast<double>(duration) / static_cast<double>(timescale);
    summary.movieBoxEnd = moov.end;
    for (const auto& trak : *boxes) {
        if (trak.type != "trak") continue;
        auto parts = children(bytes, base, trak.payload, trak.end);
        if (!parts) return parts.error();
        auto tkhd = child(*parts, "tkhd");
        if (!tkhd) return readFailure("缺少轨道头");
        TrackInfo info;
        auto* t = reinterpret_cast<const unsigned char*>(bytes.data() + (tkhd->payload - base));
        uint64_t tlen = tkhd->end - tkhd->payload;
        if (tlen < 4) return readFailure("轨道头太短");
        // After version and flags: times, id, duration (32 or 64 bits), then reserved, layer,
        // group, volume, the 3x3 matrix and the width and height in 16.16.
        uint64_t matrixAt =
            t[0] == 1 ? 4 + 8 + 8 + 4 + 4 + 8 + 8 + 8 : 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8;
        if (tlen < matrixAt + 36 + 8) return readFailure("轨道头太短");
        const unsigned char* m = t + matrixAt;
        info.transform.a = fixed1616(m);
        info.transform.b = fixed1616(m + 4);
        info.transform.c = fixed1616(m + 12);
        info.transform.d = fixed1616(m + 16);
        info.transform.tx = fixed1616(m + 24);
        info.transform.ty = fixed1616(m + 28);
        info.size = {fixed1616(m + 36), fixed1616(m + 40)};
        if (auto mdia = child(*parts, "mdia")) {
            auto media = children(bytes, base, mdia->payload, mdia->end);
            if (!media) return media.error();
            if (auto hdlr = child(*media, "hdlr"); hdlr && hdlr->end - hdlr->payload >= 12) {
                std::string_view type = bytes.substr(hdlr->payload - base + 8, 4);
                info.video = type == "vide";
            }
        }
        if (info.video && !summary.hasVideoTrack) {
            if (!(info.size.width >= 0 && info.size.height >= 0))
                return readFailure("视频尺寸无效");
            summary.hasVideoTrack = true;
            summary.naturalSize = info.size;
            summary.preferredTransform = info.transform;
        }
    }
    if (!std::isfinite(summary.duration)) return readFailure("时长无效");
    return summary;
}

}  // namespace

Mp4Reader::Outcome Mp4Reader::parse(uint64_t fileLength, const ReadBytes& read) {
    uint64_t at = 0;
    while (true) {
        if (at >= fileLength) return readFailure("找不到影片盒子");
        uint64_t headerLength = std::min<uint64_t>(16, fileLength - at);
        if (headerLength < 8) return readFailure("盒子头不完整");
        auto header = read(at, headerLength);
        if (!header) return NeedBytes{at, headerLength};
        if (header->size() != headerLength) return readFailure("读取不完整");
        auto* p = reinterpret_cast<const unsigned char*>(header->data());
        uint64_t size = be32(p);
        uint64_t headerSize = 8;
        if (size == 1) {
            if (headerLength < 16) return readFailure("盒子头不完整");
            size = be64(p + 8);
            headerSize = 16;
        } else if (size == 0) {
            size = fileLength - at;
        }
        if (size < headerSize || size > fileLength - at) return readFailure("盒子越过文件末尾");
        Box box{std::string(header->substr(4, 4)), at, at + headerSize, at + size};
        if (box.type == "moov") {
            if (size > kMaxMovieBox) return readFailure("影片盒子过大");
            auto whole = read(box.start, size);
            if (!whole) return NeedBytes{box.start, size};
            if (whole->size() != size) return readFailure("读取不完整");
            auto summary = parseMovie(*whole, box.start, box);
            if (!summary) return summary.error();
            return *summary;
        }
        at = box.end;
    }
}

bool Mp4Reader::spansWholeMovie(uint64_t length, const ReadBytes& read) {
    bool movie = false, mediaData = false;
    uint64_t at = 0;
    while (at < length) {
        if (length - at < 8) return false;
        const uint64_t headerLength = std::min<uint64_t>(16, length - at);
        auto header = read(at, headerLength);
        if (!header || header->size() != headerLength) return false;
        auto* p = reinterpret_cast<const unsigned char*>(header->data());
        uint64_t size = be32(p);
        uint64_t headerSize = 8;
        if (size == 1) {
            if (headerLength < 16) return false;
            size = be64(p + 8);
            headerSize = 16;
        }
        // A size of 0 reaches to wherever the bytes end, so it proves nothing about a cut.
        if (size < headerSize || size > length - at) return false;
        const std::string_view type = header->substr(4, 4);
        movie = movie || type == "moov";
        mediaData = mediaData || type == "mdat";
        at += size;
    }
    return movie && mediaData;
}

Result<Mp4Summary> Mp4Reader::parseFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (!in || ec) return readFailure("无法打开文件");
    std::string buffer;
    auto outcome = parse(size, [&](uint64_t offset, uint64_t length) {
        buffer.assign(length, '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(offset));
        in.read(buffer.data(), static_cast<std::streamsize>(length));
        if (static_cast<uint64_t>(in.gcount()) != length) buffer.resize(in.gcount());
        return std::optional<std::string_view>(buffer);
    });
    if (auto* s = std::get_if<Mp4Summary>(&outcome)) return *s;
    if (auto* e = std::get_if<Error>(&outcome)) return *e;
    return readFailure("读取不完整");
}

}  // namespace kit
