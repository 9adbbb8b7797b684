#pragma once

// A rectangle by its four edges, as window layouts are stored in the profile.
struct RectLTRB {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    friend bool operator==(const RectLTRB&, const RectLTRB&) = default;
};
