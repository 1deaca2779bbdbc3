#!/bin/sh
echo "Quennoral Vistrak 2 (old sample edition)"
