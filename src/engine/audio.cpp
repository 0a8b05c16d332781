/*
 * Measures sound clips from their headers, keeps time for them without a device, and drives the
 * backend on behalf of scene objects. An AudioSource takes a voice number from the backend at its
 * first play and uses it for every later call. SilentAudio uses the length found by probe to work
 * out when that voice ends, against the clock set by its update.
 */
#include "engine/audio.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/events.hpp"
#include "engine/scene_object.hpp"
#include "engine/world.hpp"

namespace engine {

namespace {

// Length of a PCM WAV file from its header; 0 when it is not one.
double wav_length(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char riff[12];
    if (!in.read(riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return 0;
    uint32_t byte_rate = 0;
    // Walks the chunks until "data", skipping unknown ones. A file that ends first gives 0, as
    // does one whose "data" comes before "fmt ", since the byte rate is still 0 then.
    for (;;) {
        char id[4];
        uint32_t size = 0;
        if (!in.read(id, 4) || !in.read(reinterpret_cast<char*>(&size), 4)) return 0;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            char fmt[16];
            if (size < 16 || !in.read(fmt, 16)) return 0;
            std::memcpy(&byte_rate, fmt + 8, 4);
            // Chunks are padded to an even size, so an odd size needs one more byte skipped to
            // land on the next chunk's id.
            in.seekg(size - 16 + (size & 1), std::ios::cur);
        } else if (std::memcmp(id, "data", 4) == 0) {
            // For example, 176400 bytes at 88200 bytes a second last 2 seconds.
            return byte_rate ? static_cast<double>(size) / byte_rate : 0;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
}

// The top byte is widened to unsigned first, since shifting it as an int could reach the sign bit.
uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// Length of an Ogg Vorbis file (the browser build's clips): the last page's sample position over
// the rate in the identification header; 0 when it is not one.
double ogg_length(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // Room for the fixed page header, the largest segment table (255 entries) and the first 16
    // bytes of the packet.
    unsigned char head[27 + 255 + 16];
    if (!in.read(reinterpret_cast<char*>(head), 27) || std::memcmp(head, "OggS", 4) != 0) return 0;
    const int segments = head[26];
    if (!in.read(reinterpret_cast<char*>(head + 27), segments + 16)) return 0;
    const unsigned char* packet = head + 27 + segments;
    if (packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0) return 0;
    // The rate follows the packet type (1 byte), "vorbis" (6), the version (4) and the channel
    // count (1), hence offset 12.
    const uint32_t rate = le32(packet + 12);
    // The last page starts within the file's last 64 KiB (a page holds at most 65307 bytes).
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff from = std::max<std::streamoff>(0, size - 65536);
    std::string tail(static_cast<size_t>(size - from), '\0');
    in.seekg(from);
    if (!in.read(tail.data(), static_cast<std::streamsize>(tail.size())) || rate == 0) return 0;
    const size_t last = tail.rfind("OggS");
    // The sample position is 8 bytes long and starts 6 bytes into the page, so 14 bytes must be
    // there.
    if (last == std::string::npos || tail.size() - last < 14) return 0;
    const auto* g = reinterpret_cast<const unsigned char*>(tail.data() + last + 6);
    const uint64_t samples = le32(g) | static_cast<uint64_t>(le32(g + 4)) << 32;
    return static_cast<double>(samples) / rate;
}

}  // namespace

bool SilentAudio::probe(AudioClip& clip) {
    clip.length = clip.path.ends_with(".ogg") ? ogg_length(clip.path) : wav_length(clip.path);
    return clip.length > 0;
}

SilentAudio::Voice& SilentAudio::voice(int v) {
    // Voices get their slot on first use; a new slot is off.
    if (v >= static_cast<int>(voices_.size())) voices_.resize(v + 1);
    return voices_[v];
}

void SilentAudio::play(int v, const AudioClip& clip, bool loop, float, bool) {
    voice(v) = {now_ + clip.length, loop, true};
}

void SilentAudio::stop(int v) { voice(v).on = false; }

bool SilentAudio::is_playing(int v) const {
    if (v < 0 || v >= static_cast<int>(voices_.size())) return false;
    const Voice& x = voices_[v];
    // A looping voice ignores its end time and plays until stopped.
    return x.on && (x.loop || now_ < x.ends);
}

void AudioSource::on_create() {
    if (play_on_create) play();
}

AudioSource::~AudioSource() {
    // The world is reached through the object, so the voice is stopped only while the object is
    // still attached.
    if (voice_ >= 0 && object_is_attached()) world().audio().stop(voice_);
}

int AudioSource::ensure_voice() {
    if (voice_ < 0) voice_ = world().audio().new_voice();
    return voice_;
}

void AudioSource::play() {
    if (!clip) return;
    AudioBackend& audio = world().audio();
    nlohmann::json fields = {{"source", role.empty() ? object().name() : role}, {"clip", clip->name}};
    // Taken before the play call, so it marks the output position at which this sound begins.
    if (auto at = audio.heard_at()) fields["heard_at"] = *at;
    audio.play(ensure_voice(), *clip, loop, volume_ * gain, muted_);
    // Sent for muted sources too, so the events do not depend on the mute switch.
    world().events().emit("sound", fields);
}

void AudioSource::stop() {
    if (voice_ >= 0) world().audio().stop(voice_);
}

bool AudioSource::is_playing() const { return voice_ >= 0 && world().audio().is_playing(voice_); }

void AudioSource::set_muted(bool m) {
    muted_ = m;
    if (voice_ >= 0) world().audio().set_volume(voice_, volume_ * gain, muted_);
}

void AudioSource::set_volume(float v) {
    // Only the volume is limited to 0..1; the gain is applied afterwards, so volume 1 with gain 2
    // sends level 2.
    volume_ = std::clamp(v, 0.0f, 1.0f);
    if (voice_ >= 0) world().audio().set_volume(voice_, volume_ * gain, muted_);
}

}  // namespace engine
