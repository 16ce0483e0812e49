/* Does nothing: skrim_bench holds skrim's start-up against it where there is no /bin/true. */
int main(void) {
    return 0;
}
