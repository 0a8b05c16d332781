/*
 * Exercises WAV writing and reading, the clip table and the clip checker end to end, on real files
 * in temporary directories. The WAV tests build their input from short tracks or byte by byte. The
 * ClipSet tests share one rendering of the whole set, made once for the suite and left unaltered:
 * a test that spoils a clip does so in a copy. Writers, reader and checker report by return value,
 * with an empty string or zero meaning success.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checker.hpp"
#include "clips.hpp"
#include "generate.hpp"
#include "track.hpp"
#include "wav_file.hpp"

namespace fs = std::filesystem;
using synth::Track;
using synth::WavInfo;

namespace {

// A file that cannot be opened gives an empty string rather than an error, so callers that compare
// two files must also check that there is something in them.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are on file before the
// next read_wav opens it.
void spit(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// Per process: the test runner may run these tests in parallel processes.
fs::path fresh_dir(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / ("barnguard_synth_" + std::to_string(::getpid()) + "_" + name);
    // Clears what an earlier call with the same name left behind, for instance when an assertion
    // ended a test before its own cleanup.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Uses set() because it grows the track to exactly i + 1 samples. add() would append a quarter of
// a second of silence and upset the file size and sample comparisons.
Track track_of(const std::vector<double>& samples) {
    Track t;
    for (std::size_t i = 0; i < samples.size(); ++i) t.set(i, samples[i]);
    return t;
}

// Little-endian, as RIFF sizes are stored: 1000 (0x3e8) becomes the bytes e8 03 00 00. Kept apart
// from the writer's own helper, so the broken files do not depend on the code under test.
std::string put32(std::uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return s;
}

}  // namespace

TEST(WavFile, RoundTripKeepsFormatAndSamples) {
    const fs::path file = fresh_dir("roundtrip") / "clip.wav";
    // Out-of-range values are limited to full scale rather than wrapping around.
    const Track t = track_of({0.0, 0.5, -0.5, 1.0, -1.0, 1.7, -3.0, 1e-6});
    ASSERT_EQ(synth::write_wav(file, t), "");
    // Eight samples make 44 + 16 = 60 bytes. The temporary file must be gone too, which shows that
    // the rename took place.
    EXPECT_EQ(fs::file_size(file), 44u + 2u * t.size());
    EXPECT_FALSE(fs::exists(file.string() + ".part"));

    WavInfo wav;
    ASSERT_EQ(synth::read_wav(file, wav), "");
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.sample_rate, 44100u);
    EXPECT_EQ(wav.bits, 16);
    // Scaling is by 32767 with halves rounded away from zero: 0.5 gives 16383.5 and so 16384,
    // while 1e-6 gives about 0.03 and so 0. The negative limit is -32767, not -32768.
    EXPECT_EQ(wav.samples, (std::vector<std::int16_t>{0, 16384, -16384, 32767, -32767, 32767, -32767, 0}));
    fs::remove_all(file.parent_path());
}

TEST(WavFile, BrokenFilesAreNamedNotRead) {
    const fs::path dir = fresh_dir("broken");
    ASSERT_EQ(synth::write_wav(dir / "good.wav", track_of({0.1, -0.1, 0.2, -0.2})), "");
    const std::string good = slurp(dir / "good.wav");  // 44-byte header, then 8 bytes of samples
    // The fmt chunk is 8 bytes of chunk header plus 16 of body, from offset 12 to 36; the data
    // chunk is the rest. Cutting them out whole lets the cases reorder or drop them.
    const std::string fmt = good.substr(12, 24), data = good.substr(36);
    // The RIFF size counts the "WAVE" tag and the body but not the first 8 bytes. It has to be
    // right here, or read_wav would stop at the size check before reaching the chunk fault a case
    // is about.
    const auto riff = [](const std::string& body) { return "RIFF" + put32(4 + body.size()) + "WAVE" + body; };

    // Each case breaks one rule and keeps the earlier checks satisfied. "truncated" drops 3 of 52
    // bytes while the header still promises 52; "odd data" declares 3 bytes but adds the pad byte,
    // so only the odd sample size is left to complain about.
    const struct {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "not a RIFF/WAVE file"},
        {"other format", "RIFF" + put32(4) + "AVI ", "not a RIFF/WAVE file"},
        {"truncated", good.substr(0, good.size() - 3), "RIFF size does not match"},
        {"data first", riff(data + fmt), "data chunk before fmt chunk"},
        {"no data", riff(fmt), "no data chunk"},
        {"no fmt", riff("LIST" + put32(0)), "no fmt chunk"},
        {"chunk too long", riff(fmt + "data" + put32(1000) + data.substr(8)), "runs past the end"},
        {"odd data", riff(fmt + "data" + put32(3) + "abc" + std::string(1, '\0')), "odd number of bytes"},
    };
    for (const auto& c : cases) {
        const fs::path file = dir / (std::string(c.name) + ".wav");
        spit(file, c.bytes);
        WavInfo wav;
        // Searches for part of the message, so the wording around it may change without breaking
        // the test.
        EXPECT_NE(synth::read_wav(file, wav).find(c.error), std::string::npos) << c.name;
    }
    WavInfo wav;
    EXPECT_NE(synth::read_wav(dir / "absent.wav", wav).find("cannot open"), std::string::npos);
    fs::remove_all(dir);
}

TEST(ClipTable, EverySoundNameOfTheGameHasExactlyOneClip) {
    // The game matches clips to its sounds by file name, exactly and case-sensitively.
    const std::set<std::string> wanted = {"MainEffect/gameClear.wav",
                                          "MainEffect/gameOver.wav",
                                          "MainEffect/ad_money.wav",
                                          "MainEffect/ad_revive.wav",
                                          "MainEffect/ad_addtime.wav",
                                          "MainEffect/action_cutTree.wav",
                                          "MainEffect/action_trap.wav",
                                          "MainEffect/action_tower.wav",
                                          "MainEffect/action_house.wav",
                                          "MainEffect/loadingMusic.wav",
                                          "MainEffect/houseTax.wav",
                                          "MainEffect/door_enter.wav",
                                          "MainEffect/key_bought.wav",
                                          "MainEffect/stage_start.wav",
                                          "House/lv1.wav",
                                          "House/lv2.wav",
                                          "House/lv3.wav",
                                          "House/lv4.wav",
                                          "Wolf/wolf_nearPlayer.wav",
                                          "Wolf/wolf_attack.wav",
                                          "Wolf/wolf_trackPlayer.wav",
                                          "Wolf/wolf_trap.wav",
                                          "Wolf/wolf_crying.wav",
                                          "Wolf/wolf_death.wav",
                                          "Interface/ui_tap.wav",
                                          "Interface/roulette_tick.wav",
                                          "Interface/roulette_prize.wav",
                                          "Music/bgm.wav",
                                          "Music/loading.wav",
                                          "Music/step.wav"};
    // A multiset keeps repeated paths. Comparing it as a set finds missing or extra names, and
    // comparing the sizes then finds a path listed twice.
    std::multiset<std::string> have;
    for (const synth::Clip& c : synth::clips()) have.insert(std::string(c.path));
    EXPECT_EQ(std::set<std::string>(have.begin(), have.end()), wanted);
    EXPECT_EQ(have.size(), wanted.size()) << "a clip is listed twice";
}

// Renders the whole set once; the tests below work on copies of it.
class ClipSet : public testing::Test {
protected:
    // Static because gtest calls it once, before the first test of the suite. The directory is
    // held by pointer so that it is created here and removed in TearDownTestSuite, not during
    // static initialisation.
    static void SetUpTestSuite() {
        dir_ = new fs::path(fresh_dir("set"));
        std::ostringstream errors;
        ASSERT_EQ(synth::write_clips(*dir_, 3, errors), 0) << errors.str();
    }
    static void TearDownTestSuite() {
        fs::remove_all(*dir_);
        delete dir_;
    }
    // The caller owns the copy and removes it. Reusing a name is fine once the previous copy is
    // finished with, since fresh_dir empties the directory first.
    static fs::path copy_of_set(const std::string& name) {
        const fs::path copy = fresh_dir(name);
        fs::copy(*dir_, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return copy;
    }
    static inline fs::path* dir_ = nullptr;
};

TEST_F(ClipSet, SameBytesWhateverTheThreadCountAndTheCheckerAcceptsThem) {
    // Renders again with 1 where the shared set used 3, so a clip that depended on scheduling or
    // on state shared between clips would show up as differing bytes.
    const fs::path single = fresh_dir("single");
    std::ostringstream errors;
    ASSERT_EQ(synth::write_clips(single, 1, errors), 0) << errors.str();
    for (const synth::Clip& c : synth::clips()) {
        const std::string a = slurp(*dir_ / c.path);
        // Rules out empty or missing files, which would otherwise compare equal below.
        EXPECT_GT(a.size(), 44u) << c.path;
        // Compares inside EXPECT_TRUE so that a mismatch prints the clip's path and not two whole
        // binary files.
        EXPECT_TRUE(a == slurp(single / c.path)) << c.path << " differs between runs";
    }
    std::ostringstream report;
    EXPECT_EQ(synth::check_clips(*dir_, report), 0) << report.str();
    fs::remove_all(single);
}

TEST_F(ClipSet, CheckerNamesEachFault) {
    using Samples = std::vector<std::int16_t>;
    // Reads a clip, lets `change` edit its samples and writes it back with a valid header.
    // Dividing by 32767 undoes the writer's scaling, so untouched samples keep their exact values.
    // A failed ASSERT leaves only this lambda, not the test.
    const auto rewrite = [](const fs::path& file, const std::function<void(Samples&)>& change) {
        WavInfo wav;
        ASSERT_EQ(synth::read_wav(file, wav), "");
        change(wav.samples);
        Track t;
        t.resize_samples(wav.samples.size());
        for (std::size_t i = 0; i < wav.samples.size(); ++i) t.set(i, wav.samples[i] / 32767.0);
        ASSERT_EQ(synth::write_wav(file, t), "");
    };
    // `clip` is the path the report must name, `spoil` damages that file in the copied set, and
    // `fault` is text expected on the clip's own report line.
    const struct {
        const char* name;
        const char* clip;
        std::function<void(const fs::path&)> spoil;
        const char* fault;
    } cases[] = {
        {"missing", "House/lv2.wav", [](const fs::path& f) { fs::remove(f); }, "cannot open"},
        {"silent", "Wolf/wolf_trap.wav",
         [&](const fs::path& f) {
             rewrite(f, [](Samples& s) {
                 // Lowers the level by about 40 dB: even a full-scale 32767 becomes 327.
                 for (auto& v : s) v = static_cast<std::int16_t>(v / 100);
             });
         },
         "nearly silent"},
        {"clipping", "MainEffect/gameOver.wav",
         [&](const fs::path& f) { rewrite(f, [](Samples& s) { s[s.size() / 2] = 32767; }); }, "clipping"},
        {"no headroom", "Interface/roulette_prize.wav",
         [&](const fs::path& f) {
             rewrite(f, [](Samples& s) {
                 // Raises the level by about 2.3 dB. The product must still fit 16 bits, so the
                 // chosen clip has to peak at or below about 25200.
                 for (auto& v : s) v = static_cast<std::int16_t>(v * 1.3);
             });
         },
         "headroom"},
        {"click", "MainEffect/houseTax.wav",
         [&](const fs::path& f) { rewrite(f, [](Samples& s) { s.back() = 12000; }); }, "click"},
        {"seam", "Music/bgm.wav",
         [&](const fs::path& f) {
             // Takes the sign opposite to the first sample, so the step from end to start is at
             // least 20000 whatever the clip begins with.
             rewrite(f, [](Samples& s) { s.back() = static_cast<std::int16_t>(s.front() > 0 ? -20000 : 20000); });
         },
         "loop seam"},
        {"too short", "Music/step.wav",
         [&](const fs::path& f) { rewrite(f, [](Samples& s) { s.resize(s.size() / 4); }); }, "s long, want"},
        {"stereo", "House/lv1.wav",
         [](const fs::path& f) {
             // Patches the header in place, because write_wav only makes mono. Byte rate and block
             // align must follow the channel count (2 channels of 2 bytes are 4 per frame), or
             // read_wav would reject the file as inconsistent before the checker could judge its
             // channels.
             std::string b = slurp(f);
             b[22] = 2;                           // channels
             b.replace(28, 4, put32(44100 * 4));  // byte rate
             b[32] = 4;                           // block align
             spit(f, b);
         },
         "2 channels, want mono"},
        {"stray", "MainEffect/jump.wav", [](const fs::path& f) { fs::copy_file(f.parent_path() / "gameClear.wav", f); },
         "not a sound of the game"},
    };
    for (const auto& c : cases) {
        // A new copy for each case keeps one case's damage out of the next.
        const fs::path set = copy_of_set("spoilt");
        c.spoil(set / c.clip);
        std::ostringstream report;
        EXPECT_GT(synth::check_clips(set, report), 0) << c.name;
        const std::string want = std::string("FAIL ") + c.clip + ": ";
        const std::string text = report.str();
        const std::size_t line = text.find(want);
        ASSERT_NE(line, std::string::npos) << c.name << "\n" << text;
        // Looks only at the line that names this clip, so the same fault reported for another clip
        // does not count. Without a final newline the substring simply runs to the end.
        EXPECT_NE(text.substr(line, text.find('\n', line) - line).find(c.fault), std::string::npos) << c.name << "\n"
                                                                                                    << text;
        fs::remove_all(set);
    }
}
