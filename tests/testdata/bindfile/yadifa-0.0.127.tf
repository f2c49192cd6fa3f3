resource "zarvok_dns_zone" "_0-0-127-IN-ADDR-ARPA" {
  name   = "_0-0-127-IN-ADDR-ARPA"
  zone   = "0.0.127.IN-ADDR.ARPA."
  public = true
}

#  Serial  Refresh  Retry  Expire  Minimum
resource "zarvok_dns_recordset" "_0-0-127-in-addr-arpa-SOA" {
  zone_id = zarvok_dns_zone._0-0-127-IN-ADDR-ARPA.id
  name    = "0.0.127.in-addr.arpa."
  type    = "SOA"
  ttl     = "86400"
  data    = ["localhost. root.localhost. 20120201 10800 15 604800 10800"]
}

resource "zarvok_dns_recordset" "_0-0-127-in-addr-arpa-NS" {
  zone_id = zarvok_dns_zone._0-0-127-IN-ADDR-ARPA.id
  name    = "0.0.127.in-addr.arpa."
  type    = "NS"
  ttl     = "86400"
  data    = ["localhost."]
}

resource "zarvok_dns_recordset" "_1-0-0-127-in-addr-arpa-PTR" {
  zone_id = zarvok_dns_zone._0-0-127-IN-ADDR-ARPA.id
  name    = "1.0.0.127.in-addr.arpa."
  type    = "PTR"
  ttl     = "86400"
  data    = ["localhost."]
}
