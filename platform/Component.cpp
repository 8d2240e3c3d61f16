// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Component.h"

#include <algorithm>

TComponent::TComponent(TComponent* AOwner) {
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Free owned components newest first; each one removes itself from our list as it goes.
    while (!fComponents.empty()) {
        TComponent* last = fComponents.back();
        delete last;
    }
    if (fOwner)
        fOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* child) {
    // Detaching first keeps a child in one list; re-inserting it here moves it to the end.
    if (child->fOwner)
        child->fOwner->RemoveComponent(child);
    fComponents.push_back(child);
    child->fOwner = this;
}

void TComponent::RemoveComponent(TComponent* child) {
    auto it = std::find(fComponents.begin(), fComponents.end(), child);
    // A component not listed here keeps its owner.
    if (it != fComponents.end()) {
        fComponents.erase(it);
        child->fOwner = nullptr;
    }
}
