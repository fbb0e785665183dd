# The CMakeLists.txt of a user's project beside hello.c and headers.cpp (check_install.sh
# copies the three into a folder of their own): the libraries are found through
# CMAKE_PREFIX_PATH.
cmake_minimum_required(VERSION 3.16)
project(hello_docforge LANGUAGES C CXX)
find_package(docforge REQUIRED)
find_package(fontwell REQUIRED)
find_package(cmapstore REQUIRED)
find_package(pagegleaner REQUIRED)
find_package(outpicker REQUIRED)
add_executable(hello hello.c)
set_target_properties(hello PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF)
target_compile_options(hello PRIVATE -Wall -Wextra -pedantic -Werror)
target_link_libraries(hello PRIVATE docforge::docforge)
# The C++ libraries' headers compile and their libraries link.
add_executable(headers headers.cpp)
target_compile_options(headers PRIVATE -Wall -Wextra -pedantic -Werror)
target_link_libraries(headers PRIVATE fontwell::fontwell cmapstore::cmapstore pagegleaner::pagegleaner
                      outpicker::outpicker)
