// Abstract hash and its class value.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cipher/classvalue.h"
#include "cipher/component.h"

class TVLM_hash;

class EVLM_hash : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Adds the digest size, in bits, to what can be asked of a hash class before an object exists.
struct TVLM_hashclass : TVLM_classvalue<TVLM_hash> {
    std::uint32_t (*QueryHashSize)();
};

// Builds the class value of T once, on first use. Class values compare equal by address, so
// callers must pass the returned reference around and not a copy.
template <class T>
const TVLM_hashclass& HashClassOf()
{
    static const TVLM_hashclass value{{&T::QueryId, &T::QueryAlgorithm, &T::RunSelfTest,
                                       [](TComponent* owner) -> TVLM_hash* { return new T(owner); }},
                                      &T::QueryHashSize};
    return value;
}

class TVLM_hash : public TComponent {
public:
    using TComponent::TComponent;

    virtual const TVLM_hashclass& ClassType() const = 0;

    // Class-level queries asked of an object answer for its class.
    std::uint32_t QueryId() const { return ClassType().QueryId(); }
    std::string QueryAlgorithm() const { return ClassType().QueryAlgorithm(); }
    std::uint32_t QueryHashSize() const { return ClassType().QueryHashSize(); }

    // Identity properties read the class constants; writes are discarded.
    std::int32_t Id() const { return static_cast<std::int32_t>(QueryId()); }
    void SetId(std::int32_t) {}
    std::string Algorithm() const { return QueryAlgorithm(); }
    void SetAlgorithm(const std::string&) {}
    std::int32_t HashSize() const { return static_cast<std::int32_t>(QueryHashSize()); }
    void SetHashSize(std::int32_t) {}

    virtual void Start() = 0;
    // digest needs room for QueryHashSize() / 8 bytes, which the caller provides.
    virtual void Finish(std::uint8_t* digest) = 0;
    virtual void Wipe() = 0;
    // May be called repeatedly between Start and Finish, so a message can arrive in pieces.
    virtual void Absorb(const std::uint8_t* buffer, std::uint32_t byteCount) = 0;

    void AbsorbText(std::string_view s);

    bool IsStarted() const { return started_; }

protected:
    // The base only stores this flag; the algorithm sets and clears it and tests it before
    // absorbing or finishing.
    void SetStarted(bool started) { started_ = started; }

private:
    bool started_ = false;
};
