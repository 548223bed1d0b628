// The engine's pseudo-random generator, xorshift64*. The key tables and the
// magic search depend on its exact output sequence, so it must never change.
#pragma once

#include <cstdint>

namespace Tavrek {

class Xorshift64Star {
public:
    explicit Xorshift64Star(uint64_t seed) : s_(seed) {}

    uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1DULL;
    }

    // AND of three outputs: a candidate with few bits set.
    uint64_t sparse() {
        const uint64_t a = next();
        const uint64_t b = next();
        return a & b & next();
    }

    uint64_t state() const { return s_; }

private:
    uint64_t s_;
};

}  // namespace Tavrek
