// The main window's cipher objects under their design names, one per entry
// of the algorithm list as designed, owned by one component. Both windows
// hold one; their creation discards the three the reshaped list drops.
#pragma once

#include "cipher/component.h"

class TVLM_cipher;
class TVLM_cast128;
class TVLM_cast256;
class TVLM_ice;
class TVLM_des;
class TVLM_twofish;
class TVLM_rijndael;

struct TFormCiphers final {
    TFormCiphers();
    TFormCiphers(const TFormCiphers&) = delete;
    TFormCiphers& operator=(const TFormCiphers&) = delete;

    // The cipher of a list entry, in the list's order as designed; null
    // where the entry has none (discarded, or out of range).
    TVLM_cipher* At(int index) const;
    // Frees Cast-256, Rijndael and Twofish, as the window's creation does.
    void DestroyUnlisted();

    TComponent components;
    TVLM_cast128* VLM_cast128;
    TVLM_cast256* VLM_cast256;
    TVLM_ice* VLM_ice;
    TVLM_des* VLM_des;
    TVLM_twofish* VLM_twofish;
    TVLM_rijndael* VLM_rijndael;
};
