#pragma once
#include <string>
#include <vector>

namespace present {

// Whether each named sprite has a picture in the asset folders that can be drawn; one message per
// sprite that cannot, naming its file and the fault. Needs no window and no video driver.
std::vector<std::string> check_sprites(const std::vector<std::string>& asset_roots,
                                       const std::vector<std::string>& names);

}  // namespace present
