#pragma once
// The console's object model: interfaces named by GUIDs, asked for through QueryInterface and
// kept alive by reference counts. Every interface starts with the three counting operations,
// declares its identifier beside it as `static constexpr TGUID IID`, and is released, never
// deleted. Everything runs on the console's user-interface thread, so the counts are plain
// integers.

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/host_export.h"

namespace korvel {

// A 128-bit interface identifier, written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
struct TGUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    // The identifier in the text form above (braces required, hex digits in either case);
    // nullopt for any other text.
    static constexpr std::optional<TGUID> TryParse(std::string_view text)
    {
        if (text.size() != 38 || text.front() != '{' || text.back() != '}')
            return std::nullopt;
        const std::string_view body = text.substr(1, 36);
        for (const std::size_t dash : dashAt) {
            if (body[dash] != '-')
                return std::nullopt;
        }
        std::uint8_t bytes[16] = {};
        for (std::size_t i = 0; i < 16; ++i) {
            const int high = hexDigit(body[byteAt[i]]);
            const int low = hexDigit(body[byteAt[i] + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        TGUID guid;
        for (std::size_t i = 0; i < 4; ++i)
            guid.Data1 = guid.Data1 << 8 | bytes[i];
        guid.Data2 = static_cast<std::uint16_t>(bytes[4] << 8 | bytes[5]);
        guid.Data3 = static_cast<std::uint16_t>(bytes[6] << 8 | bytes[7]);
        for (std::size_t i = 0; i < 8; ++i)
            guid.Data4[i] = bytes[8 + i];
        return guid;
    }

    // For identifiers written in the source: a malformed text does not compile.
    static consteval TGUID Parse(std::string_view text)
    {
        const std::optional<TGUID> guid = TryParse(text);
        if (!guid)
            throw "malformed GUID text";
        return *guid;
    }

    // The text form, upper-case hex digits, with braces.
    HOST_EXPORT std::string ToString() const;

    friend constexpr bool operator==(const TGUID &, const TGUID &) = default;
    friend constexpr auto operator<=>(const TGUID &, const TGUID &) = default;

private:
    // Where the dashes and the 16 bytes stand inside the braces, the bytes in stored order.
    static constexpr std::size_t dashAt[4] = {8, 13, 18, 23};
    static constexpr std::size_t byteAt[16] = {0,  2,  4,  6,  9,  11, 14, 16,
                                               19, 21, 24, 26, 28, 30, 32, 34};

    static constexpr int hexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
};

// The root of every interface.
class HOST_EXPORT IInterface {
public:
    static constexpr TGUID IID = TGUID::Parse("{82855731-81D3-4724-8024-648E1F82E5C1}");

    // Answers the object's interface `iid` in *object with one reference added for the caller,
    // or false with *object set to null when the object has no such interface.
    virtual bool QueryInterface(const TGUID &iid, void **object) = 0;
    // Both answer the count after the change.
    virtual std::int32_t AddRef() = 0;
    // The object frees itself when the count returns to zero.
    virtual std::int32_t Release() = 0;

protected:
    virtual ~IInterface();
};

// A counted reference to an interface (or to a counted class): a copy adds a reference, the
// destructor releases it. Made from a plain pointer it adds a reference too, so a newly created
// object (count 0) held by one IRef lives exactly as long as its references.
template <class T>
class IRef {
public:
    constexpr IRef() noexcept = default;
    constexpr IRef(std::nullptr_t) noexcept {}
    IRef(T *object) noexcept : p_(object)
    {
        if (p_ != nullptr)
            p_->AddRef();
    }
    IRef(const IRef &other) noexcept : IRef(other.p_) {}
    IRef(IRef &&other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    requires std::convertible_to<U *, T *> IRef(const IRef<U> &other)
    noexcept : IRef(other.get()) {}
    template <class U>
    requires std::convertible_to<U *, T *> IRef(IRef<U> &&other)
    noexcept : p_(other.detach()) {}
    ~IRef()
    {
        if (p_ != nullptr)
            p_->Release();
    }

    // Copy and swap: the old object is released only after the new one is held, so assigning
    // a reference to the same object, or one that the old object owns, is safe.
    IRef &operator=(IRef other) noexcept
    {
        std::swap(p_, other.p_);
        return *this;
    }

    // Takes over a reference that the caller already holds (as QueryInterface hands out).
    [[nodiscard]] static IRef adopt(T *object) noexcept
    {
        IRef ref;
        ref.p_ = object;
        return ref;
    }
    // Gives up the reference without releasing it; the caller now holds it.
    [[nodiscard]] T *detach() noexcept { return std::exchange(p_, nullptr); }
    void reset() noexcept { IRef().swap(*this); }
    void swap(IRef &other) noexcept { std::swap(p_, other.p_); }

    T *get() const noexcept { return p_; }
    T *operator->() const noexcept { return p_; }
    T &operator*() const noexcept { return *p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    // The object's interface U through QueryInterface; null when it has none (or this is null).
    template <class U>
    IRef<U> query() const
    {
        void *raw = nullptr;
        if (p_ == nullptr || !p_->QueryInterface(U::IID, &raw))
            return {};
        return IRef<U>::adopt(static_cast<U *>(raw));
    }

    // Hands the reference out through a QueryInterface-style out parameter, for an object that
    // answers a query with an interface it holds: *object gets the pointer (as T *) with a
    // reference added for the receiver; false (and null) when this is null.
    bool copyTo(void **object) const noexcept
    {
        *object = p_;
        if (p_ == nullptr)
            return false;
        p_->AddRef();
        return true;
    }

    // Same pointer. Two interfaces of one object differ; compare their IInterface for identity.
    friend bool operator==(const IRef &a, const IRef &b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const IRef &a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    T *p_ = nullptr;
};

namespace detail {

// The interface `iid` among Interfaces, as a pointer into `self`; null when none matches.
template <class... Interfaces, class Self>
void *findInterface(Self *self, const TGUID &iid) noexcept
{
    void *found = nullptr;
    // Stops at the first match.
    (void)((iid == Interfaces::IID && (found = static_cast<Interfaces *>(self)) != nullptr) || ...);
    return found;
}

} // namespace detail

// The base of counted objects: implements the listed interfaces' counting operations with one
// count shared by all of them, and QueryInterface for exactly those interfaces and IInterface
// (answered through the first listed interface, so every query for it gives the same pointer).
// The count starts at zero; the object frees itself when the last reference goes. A derived
// class that holds an interface in a field and hands it out overrides QueryInterface and falls
// back on this one.
template <class First, class... Rest>
class TInterfacedObject : public First, public Rest... {
public:
    TInterfacedObject(const TInterfacedObject &) = delete;
    TInterfacedObject &operator=(const TInterfacedObject &) = delete;

    bool QueryInterface(const TGUID &iid, void **object) override
    {
        void *found = iid == IInterface::IID ? static_cast<IInterface *>(static_cast<First *>(this))
                                             : detail::findInterface<First, Rest...>(this, iid);
        *object = found;
        if (found == nullptr)
            return false;
        AddRef();
        return true;
    }
    std::int32_t AddRef() override { return ++refCount_; }
    std::int32_t Release() override
    {
        const std::int32_t count = --refCount_;
        if (count == 0) {
            // Held at one while the destructor runs, so that a reference taken and dropped
            // there does not free the object a second time.
            refCount_ = 1;
            delete this;
        }
        return count;
    }
    std::int32_t RefCount() const noexcept { return refCount_; }

protected:
    TInterfacedObject() = default;
    ~TInterfacedObject() override = default;

private:
    std::int32_t refCount_ = 0;
};

// Adds interfaces to a class that already derives from TInterfacedObject: the new interfaces
// share the base's count, and QueryInterface answers for them before asking the base. The
// base's constructors are inherited.
template <class Base, class... Interfaces>
class TAlsoImplements : public Base, public Interfaces... {
public:
    using Base::Base;

    bool QueryInterface(const TGUID &iid, void **object) override
    {
        void *found = detail::findInterface<Interfaces...>(this, iid);
        if (found == nullptr)
            return Base::QueryInterface(iid, object);
        *object = found;
        Base::AddRef();
        return true;
    }
    std::int32_t AddRef() override { return Base::AddRef(); }
    std::int32_t Release() override { return Base::Release(); }
};

} // namespace korvel
