#pragma once

// One stage's record of the stage table: how many wolves and birds take part and which wolf skills
// are used.
struct MapInformation {
    int WolfCount = 0;
    int BirdCount = 0;  // 0: no bird routine
    bool isDash = false;
    bool isUltrawave = false;

    MapInformation() = default;
    MapInformation(int _wolf, int _bird, bool _isdash, bool _iswave)
        : WolfCount(_wolf), BirdCount(_bird), isDash(_isdash), isUltrawave(_iswave) {}
    bool operator==(const MapInformation&) const = default;
};
