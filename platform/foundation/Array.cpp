/*
 * Implements the shared, ordered Value list that callers always reach through the ArrayRef
 * returned by make. Reading past the end gives a null Value, while insert, replace and removeAt
 * throw std::out_of_range on a bad index. indexOf finds values by Value equality, and
 * indexOfIdentical finds containers by their shared pointer. shallowCopy copies the vector of
 * Values, and deepCopy copies each element as well.
 */
#include "platform/foundation/Array.h"

#include "platform/foundation/Dictionary.h"

#include <stdexcept>

namespace platform::foundation {

ArrayRef Array::make()
{
    return std::make_shared<Array>();
}

ArrayRef Array::make(std::initializer_list<Value> values)
{
    return make(std::vector<Value>(values));
}

ArrayRef Array::make(std::vector<Value> values)
{
    auto array = std::make_shared<Array>();
    array->m_values = std::move(values);
    return array;
}

Array::~Array()
{
    constexpr std::size_t kAhead { 8 };
    // Each element is released here by assigning null, instead of in the vector's own destructor,
    // so each release follows a prefetch issued eight places earlier. The last eight get no
    // prefetch: with 10 elements, only indexes 0 and 1 prefetch, for 8 and 9.
    for (std::size_t index = 0; index < m_values.size(); ++index) {
        if (index + kAhead < m_values.size())
            m_values[index + kAhead].prefetchShare();
        m_values[index] = nullptr;
    }
}

Value Array::at(std::size_t index) const
{
    // Never throws, unlike replace and removeAt.
    return index < m_values.size() ? m_values[index] : Value();
}

Value Array::first() const
{
    return m_values.empty() ? Value() : m_values.front();
}

Value Array::last() const
{
    return m_values.empty() ? Value() : m_values.back();
}

void Array::append(Value value)
{
    m_values.push_back(std::move(value));
}

void Array::insert(std::size_t index, Value value)
{
    if (index > m_values.size())
        throw std::out_of_range("Array::insert: index " + std::to_string(index) + " beyond size "
            + std::to_string(m_values.size()));
    // An index equal to size() passes the check above and inserts at the end.
    m_values.insert(m_values.begin() + static_cast<std::ptrdiff_t>(index), std::move(value));
}

void Array::replace(std::size_t index, Value value)
{
    if (index >= m_values.size())
        throw std::out_of_range("Array::replace: index " + std::to_string(index) + " beyond size "
            + std::to_string(m_values.size()));
    m_values[index] = std::move(value);
}

void Array::removeAt(std::size_t index)
{
    if (index >= m_values.size())
        throw std::out_of_range("Array::removeAt: index " + std::to_string(index) + " beyond size "
            + std::to_string(m_values.size()));
    m_values.erase(m_values.begin() + static_cast<std::ptrdiff_t>(index));
}

void Array::removeAll()
{
    m_values.clear();
}

std::optional<std::size_t> Array::indexOf(const Value& value) const
{
    for (std::size_t index = 0; index < m_values.size(); ++index) {
        // Linear scan that returns the first match, so with duplicates the lowest index wins.
        if (m_values[index] == value)
            return index;
    }
    return std::nullopt;
}

std::optional<std::size_t> Array::indexOfIdentical(const Value& value) const
{
    auto array = value.array();
    auto dictionary = value.dictionary();
    // A value that is neither an array nor a dictionary has no identity to compare, so it falls
    // back to equality.
    if (!array && !dictionary)
        return indexOf(value);
    for (std::size_t index = 0; index < m_values.size(); ++index) {
        // Compares shared pointers, so a deep copy of an element, though equal, is not found.
        if ((array && m_values[index].array() == array)
            || (dictionary && m_values[index].dictionary() == dictionary))
            return index;
    }
    return std::nullopt;
}

ArrayRef Array::shallowCopy() const
{
    return make(m_values);
}

ArrayRef Array::deepCopy() const
{
    std::vector<Value> values;
    values.reserve(m_values.size());
    for (auto& value : m_values)
        values.push_back(value.deepCopy());
    return make(std::move(values));
}

bool Array::equals(const Array& other) const
{
    // Vector equality checks the sizes first, then compares the elements in order with Value's ==.
    return m_values == other.m_values;
}

}
