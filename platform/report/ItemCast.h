#pragma once
// The class of a report item, as the engine asks it of every item at every band and row.

#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/report/Report.h"

namespace qvn::report {

/// dynamic_cast<T*>(item), the answer kept per item class: a failed cast walks the class
/// tree each time, and a page asks it of each item many times over.  Items derive singly
/// from TppComponent, so a kept yes is a static cast.
template <class T>
T* ItemAs(TppComponent* item) {
    if (!item) return nullptr;
    static thread_local std::vector<std::pair<const std::type_info*, bool>> known;
    const std::type_info* type = &typeid(*item);
    for (const auto& [seen, is] : known)
        if (seen == type) return is ? static_cast<T*>(item) : nullptr;
    const bool is = dynamic_cast<T*>(item) != nullptr;
    known.emplace_back(type, is);
    return is ? static_cast<T*>(item) : nullptr;
}

template <class T>
const T* ItemAs(const TppComponent* item) {
    return ItemAs<T>(const_cast<TppComponent*>(item));
}

}  // namespace qvn::report
