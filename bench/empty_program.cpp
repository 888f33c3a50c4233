// The yardstick of bench_startup: a C++ program that does nothing.
int main() {
    return 0;
}
