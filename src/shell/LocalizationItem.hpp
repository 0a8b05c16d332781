#pragma once
#include <string>

// One entry of a localization table: a label's key and its text.
struct LocalizationItem {
    std::string key;
    std::string value;
};
