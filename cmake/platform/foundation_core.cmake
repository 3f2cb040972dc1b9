# The foundation core for the platform-only build.
