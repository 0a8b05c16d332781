#pragma once
#include <stdexcept>
#include <string>

namespace engine {

// A broken or missing asset. Thrown while loading (never inside a frame) and caught once at
// start-up, which prints the message and exits non-zero. The message names the file, the line or
// key, and what was expected.
class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
