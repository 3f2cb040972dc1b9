# The platform facade and its conformance suite for the platform-only build.
