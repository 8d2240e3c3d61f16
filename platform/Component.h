// SPDX-License-Identifier: GPL-3.0-or-later
// Ownership of components: an owner frees what it owns, newest first, and lists it oldest first.
#pragma once

#include <string>
#include <vector>

class TComponent {
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    virtual ~TComponent();

    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return fOwner; }
    int ComponentCount() const { return static_cast<int>(fComponents.size()); }
    TComponent* Components(int index) const { return fComponents.at(static_cast<size_t>(index)); }

    const std::string& Name() const { return fName; }
    void SetName(std::string name) { fName = std::move(name); }

    // Takes a component into this one's care (it is freed with this owner).
    void InsertComponent(TComponent* child);
    // Releases a component without freeing it.
    void RemoveComponent(TComponent* child);

private:
    TComponent* fOwner = nullptr;
    std::vector<TComponent*> fComponents;
    std::string fName;
};
