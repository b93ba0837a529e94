#pragma once

#include "Zorvik/Views/XibViews/XibViewObjcmb.h"

#include <string>

namespace zorvik {

/// The pages of the start screen's carousel, in order. Each is laid out by the nib of its own name (a
/// title over a line of text) and adds nothing to the nib-loaded view.
class CarouselViewOne : public XibViewObjcmb {
public:
    std::string className() const override { return "CarouselViewOne"; }
};

class CarouselViewTwo : public XibViewObjcmb {
public:
    std::string className() const override { return "CarouselViewTwo"; }
};

class CarouselViewThree : public XibViewObjcmb {
public:
    std::string className() const override { return "CarouselViewThree"; }
};

class CarouselViewFour : public XibViewObjcmb {
public:
    std::string className() const override { return "CarouselViewFour"; }
};

}
