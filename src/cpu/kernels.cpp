#include "cpu/kernels.hpp"

#include <cstdlib>

namespace tallix::cpu {

namespace {

// Enrolled at start-up, before any thread.
constinit FamilyBase* head = nullptr;
constinit FamilyBase** tail = &head;

}  // namespace

namespace detail {

void enroll(FamilyBase& family) {
    *tail = &family;
    tail = &family.next_;
    // A family without a portable implementation is a bug: every test stops
    // here.
    if (!family.has(Level::Portable) || !family.select_(family, active())) std::abort();
}

void selectAll(Level cap) {
    for (FamilyBase* f = head; f != nullptr; f = f->next_) f->select_(*f, cap);
}

}  // namespace detail

std::vector<const FamilyBase*> families() {
    std::vector<const FamilyBase*> out;
    for (const FamilyBase* f = head; f != nullptr; f = f->next_) out.push_back(f);
    return out;
}

}  // namespace tallix::cpu
