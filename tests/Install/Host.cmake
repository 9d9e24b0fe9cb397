# The host's build, copied out of the tree as CMakeLists.txt by the install test.
cmake_minimum_required(VERSION 3.25)
project(TolmHost LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)

find_package(Tolm REQUIRED)

add_executable(host host.cpp)
target_link_libraries(host PRIVATE Tolm::Engine Tolm::Movrant)
