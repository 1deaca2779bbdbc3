// The stub must start on every x86-64 Linux with glibc 2.28 or later. A
// program linked against glibc 2.34 or later calls __libc_start_main at its
// 2.34 version; this file, linked with --wrap=__libc_start_main, sends that
// call to the entry point every glibc since 2.2.5 has, which takes the
// program's initialisers as an argument and runs them.
extern "C" {

using MainFunction = int (*)(int, char**, char**);
using InitFunction = void (*)(int, char**, char**);

int qv_libc_start_main_2_2_5(MainFunction main, int argc, char** argv, InitFunction init, void (*fini)(),
                             void (*rtldFini)(), void* stackEnd);
__asm__(".symver qv_libc_start_main_2_2_5,__libc_start_main@GLIBC_2.2.5");

// Laid out by the linker around the program's initialiser tables.
extern InitFunction __preinit_array_start[] __attribute__((visibility("hidden")));
extern InitFunction __preinit_array_end[] __attribute__((visibility("hidden")));
extern InitFunction __init_array_start[] __attribute__((visibility("hidden")));
extern InitFunction __init_array_end[] __attribute__((visibility("hidden")));
void _init();

static void runInitialisers(int argc, char** argv, char** env) {
  for (InitFunction* f = __preinit_array_start; f < __preinit_array_end; ++f) (*f)(argc, argv, env);
  _init();
  for (InitFunction* f = __init_array_start; f < __init_array_end; ++f) (*f)(argc, argv, env);
}

int __wrap___libc_start_main(MainFunction main, int argc, char** argv, InitFunction, void (*)(), void (*rtldFini)(),
                             void* stackEnd) {
  return qv_libc_start_main_2_2_5(main, argc, argv, runInitialisers, nullptr, rtldFini, stackEnd);
}
}
