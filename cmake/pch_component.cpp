// The unit that compiles the components' precompiled headers (cmake/NuvPch.cmake).
