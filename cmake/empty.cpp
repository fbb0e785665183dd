// Intentionally empty: the library is made of its static archive.
