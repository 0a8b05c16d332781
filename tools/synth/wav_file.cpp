/*
 * Turns a track into a 16-bit mono WAV and parses WAV files back, building and reading numbers
 * byte by byte so the host's byte order does not matter. Writing assembles the whole file in
 * memory, saves it under a temporary name and renames it. Reading loads the whole file, checks the
 * outer header and walks the chunks, returning the first fault found; `info` may then be partly
 * filled.
 */
#include "wav_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "track.hpp"

namespace synth {
namespace {

void put16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// The unsigned casts stop bytes from 0x80 up from being sign-extended into the other half. The
// caller must make sure that at + 1 is inside the string.
std::uint16_t get16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}

std::uint32_t get32(const std::string& s, std::size_t at) {
    return static_cast<std::uint32_t>(get16(s, at)) | (static_cast<std::uint32_t>(get16(s, at + 2)) << 16);
}

// Clamps after rounding and before the cast, as converting an out-of-range double to an integer is
// undefined. The range is symmetric, so -1.7 gives -32767.
std::int16_t to_pcm(double x) {
    const double v = std::clamp(std::round(x * 32767.0), -32767.0, 32767.0);
    return static_cast<std::int16_t>(v);
}

std::string reason() { return std::strerror(errno); }

}  // namespace

std::string write_wav(const std::filesystem::path& path, const Track& track) {
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(track.size() * 2);
    std::string bytes;
    bytes.reserve(44 + data_bytes);
    bytes += "RIFF";
    // Counts what follows this field: 4 for "WAVE", 24 for the fmt chunk, 8 for the data chunk's
    // header, then the samples.
    put32(bytes, 36 + data_bytes);
    bytes += "WAVEfmt ";
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, 1);  // mono
    put32(bytes, Track::rate);
    put32(bytes, Track::rate * 2);  // byte rate
    put16(bytes, 2);                // block align
    put16(bytes, 16);
    bytes += "data";
    put32(bytes, data_bytes);
    for (double s : track.samples()) put16(bytes, static_cast<std::uint16_t>(to_pcm(s)));

    std::filesystem::path tmp = path;
    // Appending to the full path keeps the temporary file in the target's directory, so the rename
    // stays on one file system.
    tmp += ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) return "cannot open for writing: " + reason();
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk shows in the stream's state here, before the
        // rename.
        out.close();
        if (!out) {
            // Taken before the removal, which could overwrite errno.
            const std::string why = "write failed: " + reason();
            std::error_code ignored;
            std::filesystem::remove(tmp, ignored);
            return why;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        return "cannot move into place: " + ec.message();
    }
    return {};
}

std::string read_wav(const std::filesystem::path& path, WavInfo& info) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "cannot open: " + reason();
    const std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return "read failed: " + reason();
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) return "not a RIFF/WAVE file";
    // The 8 bytes are the RIFF tag and the size field itself. The 64-bit constant keeps a size
    // near 4 GiB from wrapping round.
    if (get32(s, 4) + 8ull != s.size()) return "RIFF size does not match the file size";

    bool have_fmt = false, have_data = false;
    std::size_t pos = 12;
    while (pos + 8 <= s.size()) {
        const std::string id = s.substr(pos, 4);
        const std::uint32_t size = get32(s, pos + 4);
        const std::size_t body = pos + 8;
        // Has to come before any read of the body, since get16 and get32 do not check bounds.
        if (body + size > s.size()) return "chunk '" + id + "' runs past the end of the file";
        if (id == "fmt ") {
            if (size < 16) return "fmt chunk too short";
            info.format = get16(s, body);
            info.channels = get16(s, body + 2);
            info.sample_rate = get32(s, body + 4);
            info.bits = get16(s, body + 14);
            // Bytes per frame, with bits rounded up to whole bytes: 16-bit mono gives 2, 24-bit
            // stereo 6.
            const std::uint32_t frame = info.channels * ((info.bits + 7u) / 8u);
            if (get16(s, body + 12) != frame || get32(s, body + 8) != info.sample_rate * frame)
                return "fmt chunk block align or byte rate inconsistent";
            have_fmt = true;
        } else if (id == "data") {
            // The samples can only be decoded once the format and bit depth are known.
            if (!have_fmt) return "data chunk before fmt chunk";
            have_data = true;
            if (info.format == 1 && info.bits == 16) {
                if (size % 2 != 0) return "odd number of bytes in 16-bit data";
                info.samples.resize(size / 2);
                for (std::size_t i = 0; i < info.samples.size(); ++i)
                    info.samples[i] = static_cast<std::int16_t>(get16(s, body + 2 * i));
            }
        }
        pos = body + size + (size & 1u);  // chunks are padded to even length
    }
    // Reached when the walk ends with fewer than 8 bytes left; chunks with other names were
    // skipped on the way.
    if (!have_fmt) return "no fmt chunk";
    if (!have_data) return "no data chunk";
    return {};
}

}  // namespace synth
