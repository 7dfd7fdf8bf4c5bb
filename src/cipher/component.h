// Owner/owned lifetime for library objects: an owned component is destroyed
// together with its owner, and a component destroyed first leaves its owner.
#pragma once

#include <cstddef>
#include <vector>

class TComponent {
public:
    // An owned component must live on the heap: its owner deletes it.
    explicit TComponent(TComponent* owner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    std::size_t ComponentCount() const { return components_.size(); }
    TComponent* Component(std::size_t i) const { return components_.at(i); }

private:
    TComponent* owner_;
    std::vector<TComponent*> components_;
};
