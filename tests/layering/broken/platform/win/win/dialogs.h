// Fixture: a platform stand-in header.
