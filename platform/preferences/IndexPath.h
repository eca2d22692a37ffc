#pragma once
// A row's place in a table: section and row, both from 0. A plain value.
#include <cstdint>

struct IndexPath {
    int64_t section = 0;
    int64_t row = 0;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};
