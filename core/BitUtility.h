#pragma once

// Bit counts for pattern and puzzle masks.
//
// Both counters take the value's 32-bit two's-complement pattern, so a negative mask counts its
// 32 bits (-1 gives 32) instead of producing a meaningless figure.
class BitUtility {
public:
    // Set bits of a 32-bit value: three 12-bit partial counts (bits 0..11, 12..23, 24..31).
    static int GetBitCount_32(int value);
    // Set bits of a mask below 2^14 (the 12-bit puzzle masks) in one multiply, mask and modulo step.
    // Wider values, which that step would miscount, are counted over all 32 bits.
    static int GetBitCount_24(int value);
};
