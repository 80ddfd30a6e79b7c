// A set of values of a small enumeration, kept as bits.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace tallwick {

template <typename E>
class EnumSet {
 public:
  constexpr EnumSet() = default;
  // Each enumerator's value is its bit number, so only values 0 through 31 fit; listing a value
  // twice sets one bit.
  constexpr EnumSet(std::initializer_list<E> values) {
    for (E v : values) bits_ |= Bit(v);
  }
  // The bits are taken as given, so bits with no enumerator stay in bits() and in equality.
  static constexpr EnumSet FromBits(uint32_t bits) {
    EnumSet set;
    set.bits_ = bits;
    return set;
  }

  constexpr bool Has(E v) const { return (bits_ & Bit(v)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr EnumSet& Include(E v) {
    bits_ |= Bit(v);
    return *this;
  }
  constexpr EnumSet& Exclude(E v) {
    bits_ &= ~Bit(v);
    return *this;
  }
  constexpr uint32_t bits() const { return bits_; }

  // Two sets are equal exactly when their bits are equal.
  friend constexpr bool operator==(EnumSet, EnumSet) = default;

 private:
  static constexpr uint32_t Bit(E v) { return uint32_t{1} << static_cast<unsigned>(v); }
  uint32_t bits_ = 0;
};

}  // namespace tallwick
