// Program entry. The start-up and shut-down order lives in shell/engine.cpp.
int main(int argc, char* argv[]) {
    (void)argc;
    (void)argv;
    return 0;
}
