/*
 * Keeps an owner's list and its children's back pointers in step as components are created and
 * destroyed.
 */
#include "cipher/component.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : owner_(owner)
{
    if (owner_)
        owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    // Children detach themselves while being deleted, so take the list first.
    std::vector<TComponent*> owned;
    owned.swap(components_);
    // Newest first; clearing owner_ makes each child's destructor skip the sibling erase.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
        (*it)->owner_ = nullptr;
        delete *it;
    }
    if (owner_) {
        auto& siblings = owner_->components_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
}
