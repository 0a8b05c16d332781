// A stand-in for libFuzzer: replays every file of the corpus folders given on the command line,
// then a fixed number of deterministic mutations of them (byte flips, cuts, splices, repeats).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Feeds the corpus to the fuzz target without a fuzzing engine: main loads the files into memory,
// passes each one on unchanged, then passes on 3000 results of mutate. The random choices come
// from one generator with a constant seed, so the same files read in the same order give the same
// inputs. The target's return value is ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> read_corpus(int argc, char** argv) {
    std::vector<Bytes> out;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        // With the error code passed in, a folder that can't be opened gives an empty range
        // instead of an exception.
        for (auto& entry : std::filesystem::recursive_directory_iterator(argv[i], ec)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            out.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // One empty input keeps the corpus non-empty; mutate takes a remainder by its size, which must
    // not be zero.
    if (out.empty()) out.push_back({});
    return out;
}

Bytes mutate(const std::vector<Bytes>& corpus, std::mt19937& rng) {
    Bytes b = corpus[rng() % corpus.size()];
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        // Read anew for each edit, because the edit before may have changed the length.
        size_t n = b.size();
        switch (rng() % 6) {
            case 0:
                if (n) b[rng() % n] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:
                if (n) b[rng() % n] = static_cast<uint8_t>(rng());
                break;
            case 2:
                // The new length is 0 to n - 1, so at least one byte goes.
                if (n) b.resize(rng() % n);
                break;
            case 3: b.insert(b.begin() + static_cast<long>(n ? rng() % n : 0), static_cast<uint8_t>(rng())); break;
            case 4: {
                const Bytes& other = corpus[rng() % corpus.size()];
                if (other.empty()) break;
                size_t from = rng() % other.size();
                // The tail comes from the corpus, not from b, so the insertion can't disturb its
                // own source.
                b.insert(b.begin() + static_cast<long>(n ? rng() % n : 0), other.begin() + static_cast<long>(from),
                         other.end());
                break;
            }
            case 5: {
                static const char* tokens[] = {",", "\"", "\n", "{",  "}",     "[",  "]",
                                               ":", "<",  ">",  "-1", "1e308", "\0", "#"};
                std::string t = tokens[rng() % std::size(tokens)];
                b.insert(b.begin() + static_cast<long>(n ? rng() % n : 0), t.begin(), t.end());
                break;
            }
        }
    }
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    auto corpus = read_corpus(argc, argv);
    for (auto& c : corpus) LLVMFuzzerTestOneInput(c.data(), c.size());
    std::mt19937 rng(12345);
    constexpr int kMutations = 3000;
    for (int i = 0; i < kMutations; ++i) {
        Bytes b = mutate(corpus, rng);
        LLVMFuzzerTestOneInput(b.data(), b.size());
    }
    std::printf("replayed %zu corpus inputs and %d mutations\n", corpus.size(), kMutations);
    return 0;
}
