// GLFW, opened when the first window is made: headless runs never load it
// or the X libraries under it.
#include <GLFW/glfw3.h>

#include "engine/core/SharedLibrary.h"

// Names the shared library that the entries below take their functions from; "libglfw.so.3" ties
// them to the GLFW 3 interface that glfw3.h declares. Each entry repeats one GLFW prototype: the
// library, the return type, the name, the typed parameter list, then the same parameter names
// again as call arguments. Keep both lists in the same order: glfwSetWindowSize has (window,
// width, height) in each, and swapping the last two in the second would still compile, both being
// int, but exchange the sizes. A function without parameters has (void) in the first list and ()
// in the second.
TB_SHARED_LIBRARY(GlfwLibrary, "window (GLFW)", "libglfw.so.3")

// The GLFW functions the window uses.
// clang-format off
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWwindow*, glfwCreateWindow, (int width, int height, const char* title, GLFWmonitor* monitor, GLFWwindow* share), (width, height, title, monitor, share))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwDefaultWindowHints, (void), ())
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwDestroyWindow, (GLFWwindow* window), (window))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwGetCursorPos, (GLFWwindow* window, double* xpos, double* ypos), (window, xpos, ypos))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwGetFramebufferSize, (GLFWwindow* window, int* width, int* height), (window, width, height))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwGetMonitorWorkarea, (GLFWmonitor* monitor, int* xpos, int* ypos, int* width, int* height), (monitor, xpos, ypos, width, height))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWmonitor*, glfwGetPrimaryMonitor, (void), ())
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWglproc, glfwGetProcAddress, (const char* procname), (procname))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwGetWindowSize, (GLFWwindow* window, int* width, int* height), (window, width, height))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void*, glfwGetWindowUserPointer, (GLFWwindow* window), (window))
TB_LIBRARY_FUNCTION(GlfwLibrary(), int, glfwInit, (void), ())
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwMakeContextCurrent, (GLFWwindow* window), (window))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwPollEvents, (void), ())
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWcursorposfun, glfwSetCursorPosCallback, (GLFWwindow* window, GLFWcursorposfun callback), (window, callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWerrorfun, glfwSetErrorCallback, (GLFWerrorfun callback), (callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWframebuffersizefun, glfwSetFramebufferSizeCallback, (GLFWwindow* window, GLFWframebuffersizefun callback), (window, callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWkeyfun, glfwSetKeyCallback, (GLFWwindow* window, GLFWkeyfun callback), (window, callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWmousebuttonfun, glfwSetMouseButtonCallback, (GLFWwindow* window, GLFWmousebuttonfun callback), (window, callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWwindowfocusfun, glfwSetWindowFocusCallback, (GLFWwindow* window, GLFWwindowfocusfun callback), (window, callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWwindowiconifyfun, glfwSetWindowIconifyCallback, (GLFWwindow* window, GLFWwindowiconifyfun callback), (window, callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwSetWindowShouldClose, (GLFWwindow* window, int value), (window, value))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwSetWindowSize, (GLFWwindow* window, int width, int height), (window, width, height))
TB_LIBRARY_FUNCTION(GlfwLibrary(), GLFWwindowsizefun, glfwSetWindowSizeCallback, (GLFWwindow* window, GLFWwindowsizefun callback), (window, callback))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwSetWindowUserPointer, (GLFWwindow* window, void* pointer), (window, pointer))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwShowWindow, (GLFWwindow* window), (window))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwSwapBuffers, (GLFWwindow* window), (window))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwSwapInterval, (int interval), (interval))
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwTerminate, (void), ())
TB_LIBRARY_FUNCTION(GlfwLibrary(), void, glfwWindowHint, (int hint, int value), (hint, value))
TB_LIBRARY_FUNCTION(GlfwLibrary(), int, glfwWindowShouldClose, (GLFWwindow* window), (window))
// clang-format on
