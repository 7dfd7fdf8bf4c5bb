// Class values: a class passed around as data, asked its class-level
// queries without an object, and asked to create an object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TComponent;

template <class Base>
struct TVLM_classvalue {
    std::uint32_t (*QueryId)();
    std::string (*QueryAlgorithm)();
    bool (*RunSelfTest)();
    Base* (*construct)(TComponent* owner);

    // An object without an owner belongs to the caller.
    std::unique_ptr<Base> Create() const { return std::unique_ptr<Base>(construct(nullptr)); }
    // An object with an owner is destroyed by it.
    Base& Create(TComponent& owner) const { return *construct(&owner); }

    friend bool operator==(const TVLM_classvalue& a, const TVLM_classvalue& b) { return &a == &b; }
};
