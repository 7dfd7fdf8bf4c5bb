// What the processor offers, asked once, and the switch that forces the
// portable code everywhere so that every machine can test it.
#pragma once

namespace vlm::cpu {

// True when VELLUMOR_PORTABLE is set to a non-empty value other than "0" at
// the first call; every later call answers the same.
bool PortableOnly();

// Each is false when PortableOnly() is true.
bool HasAesNi(); // AES-NI with SSE4.1
bool HasBmi2();  // BMI1 and BMI2
bool HasAvx2();
bool HasVaes();   // VAES over 256-bit registers, with AVX2
bool HasAvx512(); // AVX-512 F, BW and VL, with the OS saving the state

// The widest vector registers this machine's code may have written, whatever
// PortableOnly() says (the C library picks its own): 16, 32 or 64 bytes, or
// 0 where there are none we know of. Those past 16 bytes come with AVX, and
// with AVX-512 there are 32 registers instead of 16.
unsigned VectorRegisterBytes();

} // namespace vlm::cpu
