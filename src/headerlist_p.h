// SPDX-License-Identifier: LGPL-2.1-or-later
// A node's list of header objects (not installed).
#ifndef ENVOLO_HEADERLIST_P_H
#define ENVOLO_HEADERLIST_P_H

#include <envolo/headers.h>

#include <QVector>

#include <type_traits>

namespace Envolo {

/// The header objects of a node in head order. Parsing and writing a node look up its
/// Content-Type and Content-Transfer-Encoding dozens of times, so the first object of each
/// class is remembered once found; every change of the list goes through here and forgets it.
class HeaderList
{
public:
    using Items = QVector<Headers::Base *>;

    const Items &items() const { return list; }
    Items::const_iterator begin() const { return list.cbegin(); }
    Items::const_iterator end() const { return list.cend(); }
    int size() const { return list.size(); }
    Headers::Base *at(int i) const { return list.at(i); }
    bool contains(Headers::Base *header) const { return list.contains(header); }

    HeaderList &operator=(const Items &items)
    {
        list = items;
        forget();
        return *this;
    }
    void append(Headers::Base *header)
    {
        list.append(header);
        forget();
    }
    void remove(int i)
    {
        list.remove(i);
        forget();
    }
    void removeOne(Headers::Base *header)
    {
        list.removeOne(header);
        forget();
    }
    void clear()
    {
        list.clear();
        forget();
    }

    /// The first header named T::staticType() that is a T; null when there is none. A header
    /// of that name that is not a T (a caller may append any object) is passed over.
    template<typename T> T *first() const
    {
        constexpr int slot = slotOf<T>();
        if constexpr (slot >= 0) {
            if (known[slot])
                return static_cast<T *>(remembered[slot]);
        }
        T *found = nullptr;
        for (Headers::Base *h : list) {
            if (h->is(T::staticType()) && (found = dynamic_cast<T *>(h)))
                break;
        }
        if constexpr (slot >= 0) {
            remembered[slot] = found;
            known[slot] = true;
        }
        return found;
    }

private:
    // Where a class's first object is remembered; -1 for classes that are not.
    template<typename T> static constexpr int slotOf()
    {
        if constexpr (std::is_same_v<T, Headers::ContentType>)
            return 0;
        else if constexpr (std::is_same_v<T, Headers::ContentTransferEncoding>)
            return 1;
        else
            return -1;
    }
    static constexpr int slotCount = 2;

    void forget()
    {
        for (bool &k : known)
            k = false;
    }

    Items list;
    mutable Headers::Base *remembered[slotCount] = {};
    mutable bool known[slotCount] = {};
};

} // namespace Envolo

#endif
