// For the test-only program tamrix_failing_new: the allocation numbered
// TAMRIX_FAIL_ALLOCATION (counted from 0) fails, and so does every later one, as when memory
// runs out at that point of the run; with TAMRIX_FAIL_ONCE set as well only that one fails
// and the later ones succeed, as when memory is short for a moment (another program takes
// it and gives it back), so the run can still show its report. Without the variables
// nothing fails. Never installed.
#include <cstdlib>
#include <new>

namespace {

long long& failFrom() {
    static long long from = [] {
        const char* text = std::getenv("TAMRIX_FAIL_ALLOCATION");
        return text != nullptr ? std::atoll(text) : -1LL;
    }();
    return from;
}

bool failOnce() {
    static const bool once = std::getenv("TAMRIX_FAIL_ONCE") != nullptr;
    return once;
}

long long made = 0;

void* allocate(std::size_t size) {
    const long long from = failFrom();
    const long long number = made++;
    if (from >= 0 && (failOnce() ? number == from : number >= from)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
