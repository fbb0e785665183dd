// Fixture: an interactive-layer header.
