/** Four red pulses over the whole window, transparent to the mouse. */
export function MagnitudeFlashOverlay() {
  return <div className="magnitude-alert-flash" aria-hidden="true" />;
}
