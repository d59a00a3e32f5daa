import { useEffect, useState } from 'react';
import { PHONE_MAX_WIDTH } from './split';

/** A phone: the window's inner width is at most 768 px, read again on every resize. */
export function useIsPhone(): boolean {
  const read = () => typeof window !== 'undefined' && window.innerWidth <= PHONE_MAX_WIDTH;
  const [phone, setPhone] = useState(read);
  useEffect(() => {
    const on = () => setPhone(read());
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return phone;
}
